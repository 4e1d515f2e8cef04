// Failures on the way: damaged data, a file size limit, a signal. Each ends
// with status 1 (130/143 for a signal), one message on standard error, and
// nothing of the run left behind: no output, no temporary, no error.txt, no
// frames folder, no ffmpeg still running.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <set>
#include <sstream>
#include <thread>

#include "tests/capture/capture_harness.h"

namespace {

namespace fs = std::filesystem;

// A folder to run the capture from: data/ holds links to the source's data
// files, but for the picture a fault is applied to.
enum class Fault { None, Missing, Short, Damaged };

std::string ShowFolder(const std::string& name, const std::string& picture, Fault fault) {
  const std::string folder = WorkFolder(name);
  fs::create_directory(folder + "/data");
  for (const fs::directory_entry& entry : fs::directory_iterator("data")) {
    const std::string file = entry.path().filename().string();
    if (file == picture && fault != Fault::None) continue;
    fs::create_symlink(fs::absolute(entry.path()), folder + "/data/" + file);
  }
  if (fault == Fault::Short || fault == Fault::Damaged) {
    std::ifstream in("data/" + picture, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (fault == Fault::Short) bytes.resize(bytes.size() / 2);
    if (fault == Fault::Damaged) std::fill(bytes.begin(), bytes.begin() + 16, 'X');
    std::ofstream(folder + "/data/" + picture, std::ios::binary) << bytes;
  }
  return folder;
}

// The names in folder other than the fixture's.
std::set<std::string> LeftBehind(const std::string& folder) {
  static const std::set<std::string> fixture = {"data", "ffmpeg", "ffmpeg.pid"};
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (!fixture.contains(name)) names.insert(name);
  }
  return names;
}

std::string Joined(const std::set<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += name + " ";
  return text;
}

int Lines(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

struct DataFaultCase {
  const char* name;
  const char* picture;
  Fault fault;
  std::vector<std::string> arguments;  // the output's
  const char* message;
};

void PrintTo(const DataFaultCase& c, std::ostream* os) {
  *os << c.name;
}

class DataFaultTest : public testing::TestWithParam<DataFaultCase> {};

// The show's own run writes error.txt and exits 2 or 100 for such data; the
// capture says it on standard error and exits 1, as its help promises.
TEST_P(DataFaultTest, StatusOneAMessageAndNothingLeft) {
  const DataFaultCase& c = GetParam();
  const std::string folder = ShowFolder(std::string("data-fault-") + c.name, c.picture, c.fault);
  std::vector<std::string> arguments = {"--quiet", "--size", "640x480"};
  arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
  const RunResult run = RunCapture(arguments, "", folder);
  EXPECT_EQ(run.status, 1) << run.errors;
  EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
  EXPECT_EQ(Lines(run.errors), 1) << run.errors;
  EXPECT_TRUE(LeftBehind(folder).empty()) << Joined(LeftBehind(folder));
}

INSTANTIATE_TEST_SUITE_P(
    Table, DataFaultTest,
    testing::Values(DataFaultCase{"missing_video",
                                  "flare.hwl",
                                  Fault::Missing,
                                  {"--to", "500", "-o", "show.mp4"},
                                  "quillhaven-capture: data/flare.hwl: file not found"},
                    DataFaultCase{"short_frames",
                                  "noise01.hwl",
                                  Fault::Short,
                                  {"--to", "500", "--frames", "frames"},
                                  "quillhaven-capture: data/noise01.hwl: tables and streams"},
                    DataFaultCase{"damaged_still",
                                  "flare.hwl",
                                  Fault::Damaged,
                                  {"--at", "0", "--png", "still.png"},
                                  "quillhaven-capture: brdTexture"},
                    DataFaultCase{"damaged_video",
                                  "loading.hwl",
                                  Fault::Damaged,
                                  {"--to", "500", "-o", "show.mp4"},
                                  "quillhaven-capture: brdTexture"}),
    [](const testing::TestParamInfo<DataFaultCase>& info) { return info.param.name; });

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// ffmpeg exits 0 when only the end of the file (its index) cannot be
// written. With a file size limit that falls there, an existing video stays
// as it was and the run fails.
TEST(CaptureFailures, FileSizeLimitInTheIndexKeepsTheOldVideo) {
  const std::string folder = WorkFolder("size-limit");
  const std::vector<std::string> capture = {"--quiet", "--fixed", "--size", "640x480",
                                            "--to",    "500",     "-y",     "-o"};
  std::vector<std::string> whole = capture;
  whole.push_back(folder + "/whole.mp4");
  const RunResult first = RunCapture(whole);
  ASSERT_EQ(first.status, 0) << first.errors;
  const uintmax_t size = fs::file_size(folder + "/whole.mp4");
  fs::remove(folder + "/whole.mp4");

  // The same run again over an old file, under a limit just below the
  // video's size: the media fit, the index written last does not. The
  // limit's signal is ignored, so that a write fails as on a full disk.
  const std::string video = folder + "/show.mp4";
  std::ofstream(video) << "old";
  std::vector<std::string> limited = {
      "-c",
      "trap '' XFSZ && ulimit -f " + std::to_string((size - 1) / 1024) + " && exec \"$0\" \"$@\"",
      QUILLHAVEN_CAPTURE};
  limited.insert(limited.end(), capture.begin(), capture.end());
  limited.push_back(video);
  const RunResult run = RunProgram("sh", limited);
  EXPECT_EQ(run.status, 1) << run.errors;
  EXPECT_NE(run.errors.find(video + " not written"), std::string::npos) << run.errors;
  EXPECT_TRUE(ReadText(video) == "old") << "the old video was replaced";
  EXPECT_EQ(LeftBehind(folder), std::set<std::string>{"show.mp4"});
}

// An executable's full name on the test's PATH.
std::string OnPath(const std::string& program) {
  std::istringstream folders(std::getenv("PATH"));
  for (std::string folder; std::getline(folders, folder, ':');) {
    const std::string candidate = folder + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

struct SignalCase {
  const char* name;
  int signal;
  int status;
  const char* message;
};

void PrintTo(const SignalCase& c, std::ostream* os) {
  *os << c.name;
}

class SignalTest : public testing::TestWithParam<SignalCase> {};

// The signal comes once the video's temporary exists, that is while frames
// are drawn and encoded. ffmpeg is reached through a wrapper that notes its
// process number, to see that it is not left running.
TEST_P(SignalTest, StopsFfmpegAndRemovesTheTemporary) {
  const SignalCase& c = GetParam();
  const std::string folder = ShowFolder(std::string("signal-") + c.name, "", Fault::None);
  const std::string wrapper = folder + "/ffmpeg";
  std::ofstream(wrapper) << "#!/bin/sh\necho $$ > ffmpeg.pid\nexec " << OnPath("ffmpeg")
                         << " \"$@\"\n";
  fs::permissions(wrapper, fs::perms::owner_all);

  const Started started = StartProgram(
      QUILLHAVEN_CAPTURE, {"--quiet", "--fixed", "--size", "640x480", "-o", "show.mp4"},
      folder + ":" + std::getenv("PATH"), folder);
  ASSERT_GT(started.pid, 0);
  // Polled: the show loads first, for a time that depends on the machine.
  int ffmpeg = 0;
  for (;;) {
    const std::set<std::string> names = LeftBehind(folder);
    const bool temporary = std::any_of(names.begin(), names.end(), [](const std::string& name) {
      return name.starts_with("show.mp4.");
    });
    std::ifstream(folder + "/ffmpeg.pid") >> ffmpeg;
    if (temporary && ffmpeg > 0) break;
    if (waitpid(started.pid, nullptr, WNOHANG) != 0) FAIL() << "the capture ended first";
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(started.pid, c.signal);
  const RunResult run = WaitProgram(started);
  EXPECT_EQ(run.status, c.status) << run.errors;
  EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
  EXPECT_EQ(Lines(run.errors), 1) << run.errors;
  EXPECT_TRUE(LeftBehind(folder).empty()) << Joined(LeftBehind(folder));
  EXPECT_TRUE(kill(ffmpeg, 0) != 0 && errno == ESRCH) << "ffmpeg " << ffmpeg << " still runs";
}

INSTANTIATE_TEST_SUITE_P(
    Table, SignalTest,
    testing::Values(SignalCase{"interrupt", SIGINT, 130, "quillhaven-capture: interrupted"},
                    SignalCase{"terminate", SIGTERM, 143, "quillhaven-capture: terminated"}),
    [](const testing::TestParamInfo<SignalCase>& info) { return info.param.name; });

// What a --frames run has made so far, anywhere in its folder.
struct Made {
  bool folder = false;  // a folder other than data/
  int frames = 0;       // frame-*.png files in it
};

Made MadeSoFar(const std::string& folder) {
  Made made;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (entry.path().parent_path() == fs::path(folder) && entry.is_directory() && name != "data")
      made.folder = true;
    if (name.starts_with("frame-") && name.ends_with(".png")) ++made.frames;
  }
  return made;
}

struct FramesStopCase {
  const char* name;
  int signal;
  std::vector<std::string> range;
  int framesFirst;  // frames written before the signal; 0: once the folder exists
  const char* message;
};

void PrintTo(const FramesStopCase& c, std::ostream* os) {
  *os << c.name;
}

class FramesStopTest : public testing::TestWithParam<FramesStopCase> {};

// Stopped while the frames are written, or while the frames before the
// range are drawn: no frame and no folder is left, so the same command
// runs again without -y.
TEST_P(FramesStopTest, LeavesNoFrameAndNoFolder) {
  const FramesStopCase& c = GetParam();
  const std::string folder = ShowFolder(std::string("frames-stop-") + c.name, "", Fault::None);
  std::vector<std::string> arguments = {"--quiet", "--fixed", "--size", "640x480"};
  arguments.insert(arguments.end(), c.range.begin(), c.range.end());
  arguments.insert(arguments.end(), {"--frames", "frames"});
  const Started started = StartProgram(QUILLHAVEN_CAPTURE, arguments, "", folder);
  ASSERT_GT(started.pid, 0);
  for (;;) {
    const Made made = MadeSoFar(folder);
    if (made.folder && made.frames >= c.framesFirst) break;
    if (waitpid(started.pid, nullptr, WNOHANG) != 0) FAIL() << "the capture ended first";
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(started.pid, c.signal);
  const RunResult run = WaitProgram(started);
  EXPECT_EQ(run.status, 128 + c.signal) << run.errors;
  EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
  EXPECT_TRUE(LeftBehind(folder).empty()) << Joined(LeftBehind(folder));
}

INSTANTIATE_TEST_SUITE_P(
    Table, FramesStopTest,
    testing::Values(
        FramesStopCase{
            "terminated_writing", SIGTERM, {"--to", "20000"}, 3, "quillhaven-capture: terminated"},
        FramesStopCase{
            "interrupted_writing", SIGINT, {"--to", "20000"}, 3, "quillhaven-capture: interrupted"},
        FramesStopCase{"terminated_seeking",
                       SIGTERM,
                       {"--from", "150000"},
                       0,
                       "quillhaven-capture: terminated"}),
    [](const testing::TestParamInfo<FramesStopCase>& info) { return info.param.name; });

// A PNG that cannot be written (a full disk; here a file size limit below
// one frame) ends the run with the file's message and leaves no folder.
TEST(CaptureFailures, FramesThatCannotBeWrittenLeaveNoFolder) {
  const std::string folder = ShowFolder("frames-limit", "", Fault::None);
  const RunResult run =
      RunProgram("sh",
                 {"-c", "trap '' XFSZ && ulimit -f 4 && exec \"$0\" \"$@\"", QUILLHAVEN_CAPTURE,
                  "--quiet", "--fixed", "--size", "640x480", "--to", "100", "--frames", "frames"},
                 "", folder);
  EXPECT_EQ(run.status, 1) << run.errors;
  EXPECT_NE(run.errors.find("frame-0"), std::string::npos) << run.errors;
  EXPECT_EQ(Lines(run.errors), 1) << run.errors;
  EXPECT_TRUE(LeftBehind(folder).empty()) << Joined(LeftBehind(folder));
}

// -y over an earlier run's folder: afterwards it holds this run's frames
// alone, not the earlier run's later ones beside them.
TEST(CaptureFailures, FramesOverAnEarlierRunHoldThisRunOnly) {
  const std::string folder = WorkFolder("frames-again");
  const std::string frames = folder + "/frames";
  const RunResult first = RunCapture({"--quiet", "--fixed", "--size", "640x480", "--seed", "1",
                                      "--to", "500", "--frames", frames});
  ASSERT_EQ(first.status, 0) << first.errors;
  const RunResult second = RunCapture({"--quiet", "--fixed", "--size", "640x480", "--seed", "2",
                                       "--to", "100", "-y", "--frames", frames});
  ASSERT_EQ(second.status, 0) << second.errors;
  std::set<std::string> expected;
  for (int frame = 0; frame < 6; ++frame) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06d.png", frame);
    expected.insert(name);
  }
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(frames))
    names.insert(entry.path().filename().string());
  EXPECT_EQ(names, expected);
  EXPECT_EQ(LeftBehind(folder), std::set<std::string>{"frames"});
}

}  // namespace
