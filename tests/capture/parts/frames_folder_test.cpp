// The frames' folder is put in place whole or not at all, and replaces only
// what may be replaced: an empty folder, or with -y a folder of earlier
// frames, which then goes as a whole.
#include "tools/capture/frames_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>
#include <string>

#include "tools/common/tool_main.h"

namespace {

namespace fs = std::filesystem;

std::string FreshFolder(const std::string& name) {
  const fs::path folder = fs::path(QUILLHAVEN_BINARY_DIR) / "tests" / "frames-folder-work" /
                          (name + "-" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder.string();
}

std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  if (!fs::is_directory(folder)) return names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

void Write(const std::string& path, const std::string& text) {
  std::ofstream(path) << text;
}

// What stands under the name before the run.
enum class Before { Nothing, EmptyFolder, EarlierFrames, OtherFiles, File };

struct PlaceCase {
  const char* name;
  Before before;
  bool replace;  // -y
  bool placed;   // else refused before and at Commit, the name as it was
  const char* message;
};

void PrintTo(const PlaceCase& c, std::ostream* os) {
  *os << c.name;
}

class FramesFolderTest : public testing::TestWithParam<PlaceCase> {};

TEST_P(FramesFolderTest, HoldsThisRunOnlyOrIsLeftAsItWas) {
  const PlaceCase& c = GetParam();
  const std::string work = FreshFolder(c.name);
  const std::string name = work + "/frames";
  std::set<std::string> earlier;
  switch (c.before) {
    case Before::Nothing:
      break;
    case Before::EmptyFolder:
      fs::create_directory(name);
      break;
    case Before::EarlierFrames:
      fs::create_directory(name);
      earlier = {"frame-000000.png", "frame-000001.png", "frame-000002.png"};
      break;
    case Before::OtherFiles:
      fs::create_directory(name);
      earlier = {"frame-000000.png", "notes.txt"};
      break;
    case Before::File:
      Write(name, "old");
      break;
  }
  for (const std::string& file : earlier) Write(name + "/" + file, "old");

  std::string refusal;
  try {
    CheckFramesFolder(name, c.replace);
  } catch (const tools::ToolError& error) {
    refusal = error.what();
  }
  EXPECT_EQ(refusal.empty(), c.placed) << refusal;
  if (!c.placed) {
    EXPECT_NE(refusal.find(c.message), std::string::npos) << refusal;
  }

  // Made and committed all the same: the name may change during a run, and
  // Commit decides again.
  std::string commitRefusal;
  {
    PendingFramesFolder folder(name, c.replace);
    EXPECT_EQ(fs::path(folder.Path()).parent_path(), fs::path(work));
    Write(folder.Path() + "/frame-000007.png", "new");
    try {
      folder.Commit();
    } catch (const tools::ToolError& error) {
      commitRefusal = error.what();
    }
  }
  EXPECT_EQ(commitRefusal.empty(), c.placed) << commitRefusal;
  if (c.placed) {
    EXPECT_EQ(Names(name), std::set<std::string>{"frame-000007.png"});
    EXPECT_EQ(Names(work), std::set<std::string>{"frames"}) << "the earlier frames were left";
  } else if (c.before == Before::File) {
    EXPECT_TRUE(fs::is_regular_file(name));
    EXPECT_EQ(Names(work), std::set<std::string>{"frames"});
  } else {
    EXPECT_EQ(Names(name), earlier);
    EXPECT_EQ(Names(work), std::set<std::string>{"frames"}) << "the new frames were left";
  }
  fs::remove_all(work);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FramesFolderTest,
    testing::Values(PlaceCase{"new", Before::Nothing, false, true, ""},
                    PlaceCase{"new_with_y", Before::Nothing, true, true, ""},
                    PlaceCase{"empty", Before::EmptyFolder, false, true, ""},
                    PlaceCase{"empty_with_y", Before::EmptyFolder, true, true, ""},
                    PlaceCase{"earlier_frames", Before::EarlierFrames, false, false,
                              "already holds frames; -y replaces them"},
                    PlaceCase{"earlier_frames_with_y", Before::EarlierFrames, true, true, ""},
                    PlaceCase{"other_files", Before::OtherFiles, false, false,
                              "holds files other than frames"},
                    PlaceCase{"other_files_with_y", Before::OtherFiles, true, false,
                              "holds files other than frames"},
                    PlaceCase{"a_file", Before::File, true, false, "not a folder"}),
    [](const testing::TestParamInfo<PlaceCase>& info) { return info.param.name; });

// A folder abandoned on the way (a failed write, an exception) leaves
// nothing: not its frames, not a half-written one, not the folder.
TEST(FramesFolder, AbandonedLeavesNothing) {
  const std::string work = FreshFolder("abandoned");
  {
    PendingFramesFolder folder(work + "/frames", false);
    for (const char* file : {"frame-000000.png", "frame-000001.png", "frame-000002.png.tmp1-0"})
      Write(folder.Path() + "/" + file, "frame");
  }
  EXPECT_TRUE(Names(work).empty());
  fs::remove_all(work);
}

}  // namespace
