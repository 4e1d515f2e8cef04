// What the capture tool says when it is asked for something it cannot do.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>

#include "tests/capture/capture_harness.h"

namespace {

// One usage error: the options after --quiet and text the complaint must contain.
struct BadOptions {
  std::vector<std::string> arguments;
  // Matched as a substring, so a case may give only the start, as "--fps 1001" does.
  const char* message;  // part of the one-line complaint
};

// Test names show the command line.
void PrintArguments(const std::vector<std::string>& arguments, std::ostream* os) {
  // Each argument is followed by a space, so the printed value reads as a command line.
  for (const std::string& argument : arguments) *os << argument << ' ';
}
// gtest uses this to print a case in its output instead of a byte dump of the struct.
void PrintTo(const BadOptions& c, std::ostream* os) {
  PrintArguments(c.arguments, os);
}

class BadOptionsTest : public testing::TestWithParam<BadOptions> {};

// Refused before anything is loaded: status 2, the complaint and a pointer to
// --help.
TEST_P(BadOptionsTest, RefusedWithAClearMessage) {
  // --quiet comes first in every case, so the options under test follow it.
  std::vector<std::string> arguments = {"--quiet"};
  arguments.insert(arguments.end(), GetParam().arguments.begin(), GetParam().arguments.end());
  // Runs with the inherited PATH and working folder.
  const RunResult run = RunCapture(arguments);
  // Usage errors exit 2, apart from the 1 the failure tests expect when the run itself cannot be
  // done.
  EXPECT_EQ(run.status, 2) << run.errors;
  EXPECT_NE(run.errors.find(GetParam().message), std::string::npos) << run.errors;
  EXPECT_NE(run.errors.find("--help"), std::string::npos) << run.errors;
}

// "--fps=0" must give the same message as "--fps 0", and "--size 720p --size=1080p" counts as a
// repeat, so both spellings are checked. In "--fps 1 --from 100 --to 900", frames at 1 fps fall on
// whole seconds; 0 is before --from and 1000 lies past --to, so no frame is left. "--to 155121" is
// refused while 155120 is the end "--from" names.
INSTANTIATE_TEST_SUITE_P(
    Table, BadOptionsTest,
    testing::Values(
        BadOptions{{"--size", "800x601"}, "--size 800x601: width and height must be even"},
        BadOptions{{"--size", "62x48"}, "--size 62x48: at least 64x48"},
        BadOptions{{"--size", "3840x2162"}, "--size 3840x2162: at most 3840x2160"},
        BadOptions{{"--size", "8k"}, "--size 8k: expected WxH (as 1920x1080) or 720p, 1080p"},
        BadOptions{{"--size", "1920x"}, "--size 1920x: expected WxH"},
        BadOptions{{"--size", "-640x480"}, "--size -640x480: expected WxH"},
        BadOptions{{"--supersample", "0"}, "--supersample 0: expected a whole number from 1 to 4"},
        BadOptions{{"--supersample", "5"}, "--supersample 5"},
        BadOptions{{"--quality", "high"}, "--quality high: expected draft, good or best"},
        BadOptions{{"--crf", "52"}, "--crf 52: expected a number from 0 to 51 in tenths"},
        BadOptions{{"--crf", "51.1"}, "--crf 51.1: expected a number from 0 to 51 in tenths"},
        BadOptions{{"--crf", "20.75"}, "--crf 20.75: expected a number from 0 to 51 in tenths"},
        BadOptions{{"--crf", "20."}, "--crf 20.: expected a number"},
        BadOptions{{"--crf", ".5"}, "--crf .5: expected a number"},
        BadOptions{{"--preset", "turbo"}, "--preset turbo: expected ultrafast"},
        BadOptions{{"--quality", "best", "--crf", "20"}, "--quality excludes --crf and --preset"},
        BadOptions{{"--size"}, "--size needs a value"},
        BadOptions{{"--fps", "0"}, "--fps 0: expected a whole number from 1 to 1000"},
        BadOptions{{"--fps", "1001"}, "--fps 1001"}, BadOptions{{"--fps", "30fps"}, "--fps 30fps"},
        BadOptions{{"--seed", "-1"}, "--seed -1"},
        BadOptions{{"--from", "-5"}, "--from -5: expected milliseconds from 0 to 155120"},
        BadOptions{{"--to", "155121"}, "--to 155121"},
        BadOptions{{"--from", "2000", "--to", "2000"}, "--to 2000 must lie after --from 2000"},
        BadOptions{{"--fps", "1", "--from", "100", "--to", "900"}, "no frame at 1 fps falls in"},
        BadOptions{{"--fixed", "--random"}, "--fixed and --random exclude each other"},
        BadOptions{{"--at", "1000"}, "--at and --png go together"},
        BadOptions{{"--png", "x.png"}, "--at and --png go together"},
        BadOptions{{"--at", "1000", "--png", "x.png", "--from", "500"}, "--at takes no --from"},
        BadOptions{{"--frames", "dir", "-o", "x.mp4"}, "choose one output"},
        BadOptions{{"--play"}, "unknown option --play"},
        BadOptions{{"--gl", "es2"}, "--gl es2: expected legacy or es3"},
        BadOptions{{"--gl"}, "--gl needs a value"}, BadOptions{{"-x"}, "unknown option -x"},
        BadOptions{{"--fps=0"}, "--fps 0: expected a whole number from 1 to 1000"},
        BadOptions{{"--quiet=yes"}, "--quiet takes no value"},
        BadOptions{{"show.mp4"}, "unexpected argument show.mp4"},
        BadOptions{{"-o", "x.avi"}, "x.avi: unknown extension .avi (use .mp4)"},
        BadOptions{{"-o", "-"}, "--output -: the capture writes files only"},
        BadOptions{{"--at", "0", "--png", "x.jpg"}, "x.jpg: unknown extension .jpg (use .png)"},
        // The video's encoding asked of PNGs would be silently ignored.
        BadOptions{{"--frames", "dir", "--quality", "best"},
                   "--quality sets the video's encoding; --frames writes PNGs"},
        BadOptions{{"--frames", "dir", "--crf", "20"},
                   "--crf sets the video's encoding; --frames writes PNGs"},
        BadOptions{{"--at", "0", "--png", "x.png", "--preset", "slow"},
                   "--preset sets the video's encoding; --png writes PNGs"},
        // A second value would silently win over the first.
        BadOptions{{"--fps", "30", "--fps", "60"}, "--fps given more than once"},
        BadOptions{{"--size", "720p", "--size=1080p"}, "--size given more than once"},
        BadOptions{{"-y", "--overwrite"}, "--overwrite (-y) given more than once"},
        BadOptions{{"-o", "a.mp4", "--output", "b.mp4"}, "--output (-o) given more than once"}));

// --help writes to standard output and exits 0; besides the option names, the value words 1080p,
// draft|good|best and veryslow must be shown.
TEST(CaptureHelp, DescribesEveryOptionAndExitsCleanly) {
  const RunResult run = RunCapture({"--help"});
  EXPECT_EQ(run.status, 0);
  for (const char* option :
       {"--size", "--fixed", "--random", "--seed", "--fps", "--from", "--to", "--output",
        "--frames", "--at", "--png", "--gl", "--supersample", "--quality", "--crf", "--preset",
        "1080p", "draft|good|best", "veryslow"}) {
    EXPECT_NE(run.output.find(option), std::string::npos) << option;
  }
}

// Failures of the world around the tool: status 1 and a message that says
// what to do, and no video left behind.
TEST(CaptureFailures, FfmpegMissingIsReportedBeforeRendering) {
  // An empty folder: no ffmpeg can be found in it.
  const std::string folder = WorkFolder("no-ffmpeg");
  const std::string video = folder + "/show.mp4";
  // The second argument is the path parameter, so the child's PATH is the empty folder while its
  // working folder stays the test's own, where data/ is found.
  const RunResult run = RunCapture({"--quiet", "--to", "100", "-o", video}, folder);
  // Status 1, as a failure of the world around the tool rather than of the options.
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.errors.find("ffmpeg not found; install the ffmpeg package"), std::string::npos)
      << run.errors;
  EXPECT_FALSE(std::filesystem::exists(video));
}

TEST(CaptureFailures, FfmpegThatFailsGivesItsStatusAndNoVideo) {
  const std::string folder = WorkFolder("failing-ffmpeg");
  const std::string fake = folder + "/ffmpeg";
  {
    // The block closes the stream, so the script is complete on disk before it is made executable
    // and run.
    std::ofstream script(fake);
    script << "#!/bin/sh\necho 'encoder refuses' >&2\nexit 3\n";
  }
  // owner_all replaces the file's permissions with read, write and execute for the owner.
  std::filesystem::permissions(fake, std::filesystem::perms::owner_all);
  const std::string video = folder + "/show.mp4";
  // PATH is again the folder, so the script stands in for ffmpeg; its exit status 3 and its
  // standard error text must both reach the capture's complaint.
  const RunResult run =
      RunCapture({"--quiet", "--size", "640x480", "--to", "500", "-o", video}, folder);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.errors.find("ffmpeg failed with exit status 3"), std::string::npos) << run.errors;
  EXPECT_NE(run.errors.find("encoder refuses"), std::string::npos) << run.errors;
  EXPECT_FALSE(std::filesystem::exists(video));
}

// An output whose place cannot be written to: status 1, found before rendering.
struct UnwritableOutput {
  std::vector<std::string> arguments;
  const char* message;
};

void PrintTo(const UnwritableOutput& c, std::ostream* os) {
  PrintArguments(c.arguments, os);
}

class UnwritableOutputTest : public testing::TestWithParam<UnwritableOutput> {};

// Relative outputs resolve against the inherited working folder; the README.md case relies on that
// name being a file there.
TEST_P(UnwritableOutputTest, ReportedBeforeRendering) {
  const RunResult run = RunCapture(GetParam().arguments);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.errors.find(GetParam().message), std::string::npos) << run.errors;
}

// The missing-folder cases expect the system's error text after the path.
INSTANTIATE_TEST_SUITE_P(
    Table, UnwritableOutputTest,
    testing::Values(
        UnwritableOutput{{"-o", "no-such-folder/show.mp4"},
                         "cannot write no-such-folder/show.mp4: No such file or directory"},
        UnwritableOutput{{"--frames", "no-such-folder/frames"},
                         "cannot write no-such-folder/frames: No such file or directory"},
        UnwritableOutput{{"--frames", "README.md"}, "cannot write README.md: not a folder"},
        UnwritableOutput{{"--at", "0", "--png", "no-such-folder/x.png"},
                         "cannot write no-such-folder/x.png: No such file or directory"}));

// An existing output stays as it is without -y; nothing is rendered.
TEST(CaptureFailures, ExistingOutputIsKeptWithoutOverwrite) {
  // An old still and a frames folder that already holds one frame.
  const std::string folder = WorkFolder("existing");
  const std::string still = folder + "/still.png";
  std::ofstream(still) << "old";
  std::filesystem::create_directory(folder + "/frames");
  std::ofstream(folder + "/frames/frame-000000.png") << "old";
  // Each message names the path and says that -y replaces it.
  const struct {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{"--at", "0", "--png", still}, still + " exists; -y replaces it"},
      {{"--frames", folder + "/frames"}, folder + "/frames already holds frames; -y replaces them"},
  };
  // Neither run passes -y, so each must stop with status 1.
  for (const auto& c : cases) {
    const RunResult run = RunCapture(c.arguments);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
  }
  // The still must still read "old"; the first word is enough to check it.
  std::ifstream kept(still);
  std::string text;
  kept >> text;
  EXPECT_EQ(text, "old");
}

}  // namespace

namespace {

// Run from a folder without data/: the soundtrack is read first and named.
TEST(CaptureFailures, MissingDataIsNamed) {
  const std::string folder = WorkFolder("no-data");
  // The working folder is the empty work folder, so data/ is absent.
  const RunResult run = RunCapture({"--quiet", "--frames", "frames"}, "", folder);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.errors.find("data/raredaz.mp3: file not found"), std::string::npos) << run.errors;
  EXPECT_FALSE(std::filesystem::exists(folder + "/frames"));
}

// Run from a folder without data/: nothing is created, the still neither.
TEST(CaptureFailures, MissingDataLeavesNoStill) {
  const std::string folder = WorkFolder("no-data-still");
  const RunResult run = RunCapture({"--quiet", "--at", "0", "--png", "still.png"}, "", folder);
  EXPECT_EQ(run.status, 1);
  // Nothing may appear in the working folder, still.png included.
  EXPECT_TRUE(std::filesystem::is_empty(folder));
}

}  // namespace
