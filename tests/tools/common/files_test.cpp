// Output files: replaced whole, never half-written, never over their input;
// extensions checked before any work.
#include "tools/common/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/tools/common/scratch_files.h"
#include "tools/common/tool_main.h"

namespace {

using namespace tools;
namespace fs = std::filesystem;
using namespace scratch;

// Writes a longer content and then a shorter one under the same name. Reading back only "second"
// shows the file was replaced whole rather than overwritten in place. A folder count of one shows
// that neither write left a temporary beside it.
TEST(WriteOutput, ReplacesTheFileAndLeavesNothingElse) {
  const fs::path folder = Folder("replace");
  const std::string file = (folder / "out.bin").string();
  WriteOutput(file, Bytes("first version, longer"));
  WriteOutput(file, Bytes("second"));
  EXPECT_EQ(Contents(file), "second");
  EXPECT_EQ(FileCount(folder), 1u);
}

// Folder("missing") creates the scratch folder but not "no" below it. The message names the output
// first, then the folder that is absent.
TEST(WriteOutput, FailsWithTheNameIntoAMissingFolder) {
  const fs::path folder = Folder("missing") / "no";
  const std::string file = (folder / "out.bin").string();
  try {
    WriteOutput(file, Bytes("x"));
    ADD_FAILURE() << "written";
  } catch (const ToolError& error) {
    EXPECT_EQ(std::string(error.what()), file + ": no folder " + folder.string());
  }
}

// The first scope drops its PendingOutput without Commit, so its temporary goes and "old" stays.
// The second scope commits, and only then does the name take the new content.
TEST(PendingOutput, RemovesAnUncommittedFileAndKeepsTheOldOne) {
  const fs::path folder = Folder("pending");
  const std::string file = (folder / "video.mp4").string();
  WriteOutput(file, Bytes("old"));
  {
    PendingOutput pending(file);
    // The content goes to Path(), not to the output's name, which is why the name still reads
    // "old" after the scope.
    std::ofstream(pending.Path()) << "half";
  }
  EXPECT_EQ(Contents(file), "old");
  EXPECT_EQ(FileCount(folder), 1u);
  {
    PendingOutput pending(file);
    std::ofstream(pending.Path()) << "new";
    pending.Commit();
  }
  EXPECT_EQ(Contents(file), "new");
}

// Without -y an existing name is never replaced: refused when the output
// starts, and again when a file appeared there while it was being written.
TEST(PendingOutput, KeepsAFileThatAppearedMeanwhile) {
  const fs::path folder = Folder("keep");
  const std::string file = (folder / "video.mp4").string();
  {
    // Between Write and Commit, a plain WriteOutput puts another file under the name. With Keep,
    // Commit throws OutputExists, the other file stays, and no temporary is left.
    PendingOutput pending(file, Existing::Keep);
    pending.Write(Bytes("mine"));
    WriteOutput(file, Bytes("another run's"));
    EXPECT_THROW(pending.Commit(), OutputExists);
  }
  EXPECT_EQ(Contents(file), "another run's");
  EXPECT_EQ(FileCount(folder), 1u);
  try {
    // With a file now under the name, Keep refuses in the constructor, before anything is written.
    PendingOutput refused(file, Existing::Keep);
    ADD_FAILURE() << "not refused";
  } catch (const OutputExists& error) {
    EXPECT_EQ(std::string(error.what()), file + " exists; -y replaces it");
  }
  // Given a second argument, OutputExists words the message for a name that holds frames rather
  // than a single file.
  EXPECT_EQ(std::string(OutputExists((folder / "frames").string(), "frames").what()),
            (folder / "frames").string() + " already holds frames; -y replaces them");
  // Keep refuses only an existing name, so a name not yet used is written normally.
  WriteOutput((folder / "new.mp4").string(), Bytes("first"), Existing::Keep);
  EXPECT_EQ(Contents(folder / "new.mp4"), "first");
}

// What a failed output says: the name and the cause in the user's words.
TEST(PendingOutput, SaysWhyItCannotStart) {
  const fs::path folder = Folder("why");
  WriteOutput((folder / "file").string(), Bytes("x"));
  // Each case pairs a name with the message its constructor throws. The third goes through
  // "folder/file", which was written just above as a regular file.
  const struct {
    std::string name;
    std::string message;
  } cases[] = {
      {(folder / "no" / "out.bin").string(),
       (folder / "no" / "out.bin").string() + ": no folder " + (folder / "no").string()},
      {folder.string(), folder.string() + ": is a folder, not a file"},
      {(folder / "file" / "out.bin").string(),
       (folder / "file" / "out.bin").string() + ": a part of the path is a file, not a folder"},
  };
  for (const auto& c : cases) {
    try {
      PendingOutput output(c.name);
      ADD_FAILURE() << c.name;
    } catch (const ToolError& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
    }
  }
}

// An input is read up to what its format can hold, never further.
TEST(ReadInput, StopsAtTheLimit) {
  const fs::path folder = Folder("limit");
  const std::string file = (folder / "in.txt").string();
  WriteOutput(file, Bytes("12345"));
  // A limit equal to the size (5 of 5) reads the file whole. A limit one byte under the size (4)
  // is refused, naming the limit and what the format holds.
  EXPECT_EQ(ReadInput(file, 5, "a test"), Bytes("12345"));
  try {
    ReadInput(file, 4, "a test");
    ADD_FAILURE() << "read";
  } catch (const ToolError& error) {
    EXPECT_EQ(std::string(error.what()), file + ": larger than 4 bytes, more than a test holds");
  }
  // Read appends to the vector. It takes 2 bytes, then at most 10 of the 3 left, ending with all
  // five; asking past the end is not an error.
  std::vector<uint8_t> head;
  InputFile input(file);
  input.Read(head, 2);
  input.Read(head, 10);
  EXPECT_EQ(head, Bytes("12345"));
  try {
    ReadInput(folder.string(), 10, "a test");
    ADD_FAILURE() << "read a folder";
  } catch (const ToolError& error) {
    EXPECT_EQ(std::string(error.what()), folder.string() + ": is a folder, not a file");
  }
}

TEST(RefuseSameFile, SpotsOneFileUnderTwoNames) {
  const fs::path folder = Folder("same");
  const std::string file = (folder / "in.png").string();
  WriteOutput(file, Bytes("x"));
  // The same file under a different spelling ("." inserted), so the comparison must go by the
  // file, not by the text of the name.
  const std::string other = (folder / "." / "in.png").string();
  EXPECT_THROW(RefuseSameFile(file, other), ToolError);
  EXPECT_NO_THROW(RefuseSameFile(file, (folder / "out.png").string()));
  // "-" given as both names is accepted.
  EXPECT_NO_THROW(RefuseSameFile("-", "-"));
}

struct Named {
  std::string name;
  std::string expected;  // "" when accepted, otherwise the message
};

class ExtensionTest : public testing::TestWithParam<Named> {};

TEST_P(ExtensionTest, AcceptsOnlyTheListedOnes) {
  // result stays empty when no UsageError is thrown, which is what the accepted cases expect.
  std::string result;
  try {
    RequireExtension(GetParam().name, {"png", "ppm", "pgm"});
  } catch (const UsageError& error) {
    result = error.what();
  }
  EXPECT_EQ(result, GetParam().expected);
}

// "A.PGM" shows the check ignores case. "dir.png/x" shows the extension comes only from the last
// path part. ".png" shows a name that is only a dot and letters counts as having no extension.
INSTANTIATE_TEST_SUITE_P(
    Table, ExtensionTest,
    testing::Values(Named{"a.png", ""}, Named{"dir.d/A.PGM", ""}, Named{"-", ""},
                    Named{"x.jpg", "x.jpg: unknown extension .jpg (use .png, .ppm or .pgm)"},
                    Named{"dir.png/x", "dir.png/x: no extension (use .png, .ppm or .pgm)"},
                    Named{".png", ".png: no extension (use .png, .ppm or .pgm)"}));

}  // namespace
