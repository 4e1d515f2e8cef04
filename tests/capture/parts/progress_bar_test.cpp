// The progress bar on a terminal: one line redrawn in place, each redraw
// covering the one before whatever the numbers' widths, ended once, also
// when the run stops before its end.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "tools/capture/progress.h"

namespace {

Progress::Clock::time_point fakeNow;

Progress::Clock::time_point FakeNow() {
  return fakeNow;
}

struct Step {
  int64_t done;
  double seconds;  // since the start
};

struct BarCase {
  const char* name;
  int64_t total;
  std::vector<Step> steps;
  bool finished;     // Finish called, else the run stopped
  const char* last;  // part of the last redraw
};

void PrintTo(const BarCase& c, std::ostream* os) {
  *os << c.name;
}

class ProgressBarTest : public testing::TestWithParam<BarCase> {};

TEST_P(ProgressBarTest, RedrawsInPlaceAndEndsTheLineOnce) {
  const BarCase& c = GetParam();
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  fakeNow = {};
  {
    Progress progress(c.total, ProgressStyle::Bar, out, FakeNow);
    for (const Step& step : c.steps) {
      fakeNow =
          Progress::Clock::time_point{} + std::chrono::duration_cast<Progress::Clock::duration>(
                                              std::chrono::duration<double>(step.seconds));
      progress.Update(step.done, false);
    }
    if (c.finished) progress.Finish();
  }
  std::string text(4096, '\0');
  std::rewind(out);
  text.resize(std::fread(text.data(), 1, text.size(), out));
  std::fclose(out);

  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.front(), '\r');
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(text.find('\n'), text.size() - 1) << "the line ended more than once";
  std::vector<std::string> redraws;
  for (size_t start = 1, end; start < text.size(); start = end + 1) {
    end = text.find_first_of("\r\n", start);
    redraws.push_back(text.substr(start, end - start));
  }
  for (size_t i = 1; i < redraws.size(); ++i) {
    EXPECT_GE(redraws[i].size(), redraws[i - 1].size())
        << "redraw " << i << " leaves the end of the one before: '" << redraws[i - 1] << "' then '"
        << redraws[i] << "'";
  }
  EXPECT_NE(redraws.back().find(c.last), std::string::npos) << redraws.back();
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProgressBarTest,
    testing::Values(
        // The first frame comes fast (a huge rate), the rest slowly: the rate's
        // text shrinks.
        BarCase{"rate_shrinks",
                100,
                {{1, 0.00001}, {50, 10}, {100, 20}},
                true,
                "[##############################] 100/100 frames"},
        // The time left shrinks from minutes to seconds.
        BarCase{"time_left_shrinks", 1000, {{1, 100}, {1000, 101}}, true, "1000/1000 frames"},
        // Stopped by a failure: the line still ends, so the message that
        // follows has one of its own.
        BarCase{"stopped", 100, {{1, 1}, {40, 2}}, false, "40/100 frames"}),
    [](const testing::TestParamInfo<BarCase>& info) { return info.param.name; });

}  // namespace

namespace {

// A run whose second half costs 50 times the first: until a frame of the
// dear kind is drawn the time left is said to be a floor; after, it is
// counted at their cost, not at the mean of all frames so far.
TEST(ProgressTimeLeft, FollowsTheCostOfEachKindOfFrame) {
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  fakeNow = {};
  {
    Progress progress(100, ProgressStyle::Lines, out, FakeNow);
    std::vector<uint16_t> kinds(100, 0);
    for (int i = 50; i < 100; ++i) kinds[i] = 1;
    progress.SetFrameKinds(kinds);
    double seconds = 0;
    for (int done = 1; done <= 60; ++done) {
      seconds += done <= 50 ? 0.01 : 0.5;
      fakeNow =
          Progress::Clock::time_point{} + std::chrono::duration_cast<Progress::Clock::duration>(
                                              std::chrono::duration<double>(seconds));
      progress.Update(done, false);
    }
  }
  std::string text(8192, '\0');
  std::rewind(out);
  text.resize(std::fread(text.data(), 1, text.size(), out));
  std::fclose(out);
  // Before the first dear frame the time left is a floor; then 40 frames
  // left at 0.5 s each.
  EXPECT_NE(text.find("(50%), 0:00 elapsed, 100.0 fps, ETA at least 0:0"), std::string::npos)
      << text;
  EXPECT_NE(text.find("frame 60/100 (60%), 0:05 elapsed, 10.9 fps, ETA 0:20\n"), std::string::npos)
      << text;
}

}  // namespace
