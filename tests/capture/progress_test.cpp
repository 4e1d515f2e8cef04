// Progress when standard error is not a terminal (the tests' pipe, a log):
// the capture's progress lines reach it, none with --quiet. When a line is
// due is the progress's own rule, held by a table in parts/progress_test.cpp.
#include <gtest/gtest.h>

#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/capture/capture_harness.h"

namespace {

struct ProgressLine {
  int done, total, percent;
};

// The progress lines of a run's standard error; other lines are skipped.
std::vector<ProgressLine> ProgressLines(const std::string& errors) {
  static const std::regex line(
      R"(frame (\d+)/(\d+) \((\d+)%\), \d+:\d\d elapsed, \d+\.\d fps, ETA (at least )?\d+:\d\d( \+ \d+ frames not timed yet)?)");
  std::vector<ProgressLine> lines;
  std::istringstream in(errors);
  std::string text;
  std::smatch match;
  while (std::getline(in, text)) {
    if (std::regex_match(text, match, line)) {
      lines.push_back({std::stoi(match[1]), std::stoi(match[2]), std::stoi(match[3])});
    }
  }
  return lines;
}

struct ProgressCase {
  const char* name;
  std::string fps;  // of a one-second range: as many frames
  int frames;
  int lines;
  int firstDone;  // the frame count of the first line
};

void PrintTo(const ProgressCase& c, std::ostream* os) {
  *os << c.name;
}

class ProgressTest : public testing::TestWithParam<ProgressCase> {};

TEST_P(ProgressTest, ALineAtEveryTwentiethOfTheFrames) {
  const ProgressCase& c = GetParam();
  const std::string folder = WorkFolder(std::string("progress-") + c.name);
  const RunResult run = RunCapture(
      {"--size", "640x480", "--fixed", "--fps", c.fps, "--to", "1000", "--frames", folder});
  ASSERT_EQ(run.status, 0) << run.errors;
  const std::vector<ProgressLine> lines = ProgressLines(run.errors);
  ASSERT_EQ(static_cast<int>(lines.size()), c.lines) << run.errors;
  EXPECT_EQ(lines.front().done, c.firstDone);
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].total, c.frames);
    EXPECT_EQ(lines[i].percent, lines[i].done * 100 / c.frames);
    if (i > 0) {
      EXPECT_GT(lines[i].percent, lines[i - 1].percent);
    }
  }
  EXPECT_EQ(lines.back().done, c.frames);
  EXPECT_EQ(lines.back().percent, 100);
}

INSTANTIATE_TEST_SUITE_P(Frames, ProgressTest,
                         testing::Values(
                             // 2.5 frames per step: the first line at 3 frames (6%), not 2 (4%).
                             ProgressCase{"fifty", "50", 50, 20, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Progress, QuietPrintsNoProgress) {
  const std::string folder = WorkFolder("progress-quiet");
  const RunResult run = RunCapture({"--quiet", "--size", "640x480", "--fixed", "--fps", "20",
                                    "--to", "1000", "--frames", folder});
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_TRUE(ProgressLines(run.errors).empty()) << run.errors;
}

}  // namespace
