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

// Runs of 100 frames in spans of one kind each, drawn up to `upTo`: until
// every kind has been drawn the time left is said as a floor, counting the
// kinds not seen at the cheapest cost seen; after, each kind counts at its
// own cost, not at the mean of all frames so far.
struct Span {
  int frames;
  double secondsEach;
};

struct TimeLeftCase {
  const char* name;
  std::vector<Span> spans;  // kind 0, 1, ... in drawing order
  int upTo;
  const char* line;  // part of the last progress line
};

void PrintTo(const TimeLeftCase& c, std::ostream* os) {
  *os << c.name;
}

class ProgressTimeLeft : public testing::TestWithParam<TimeLeftCase> {};

TEST_P(ProgressTimeLeft, FollowsTheCostOfEachKindOfFrame) {
  const TimeLeftCase& c = GetParam();
  std::vector<uint16_t> kinds;
  std::vector<double> costs;
  for (size_t kind = 0; kind < c.spans.size(); ++kind) {
    kinds.insert(kinds.end(), c.spans[kind].frames, static_cast<uint16_t>(kind));
    costs.insert(costs.end(), c.spans[kind].frames, c.spans[kind].secondsEach);
  }
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  fakeNow = {};
  {
    Progress progress(static_cast<int64_t>(kinds.size()), ProgressStyle::Lines, out, FakeNow);
    progress.SetFrameKinds(kinds);
    double seconds = 0;
    for (int done = 1; done <= c.upTo; ++done) {
      seconds += costs[done - 1];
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
  const size_t lastLine = text.rfind('\n', text.size() - 2);
  const std::string last = text.substr(lastLine == std::string::npos ? 0 : lastLine + 1);
  EXPECT_NE(last.find(c.line), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProgressTimeLeft,
    testing::Values(
        // Before the first dear frame the time left is a floor (50 frames
        // at the cheap 0.01 s); then 40 frames left at 0.5 s each.
        TimeLeftCase{"dear_kind_unseen", {{50, 0.01}, {50, 0.5}}, 50, "ETA at least 0:01\n"},
        TimeLeftCase{"dear_kind_seen",
                     {{50, 0.01}, {50, 0.5}},
                     60,
                     "frame 60/100 (60%), 0:05 elapsed, 10.9 fps, ETA 0:20\n"},
        // A cheap kind still to come after a dear one (the credits after the
        // scenes): counted at the mean so far it would be 40 x 0.255 s, ten
        // seconds said to be a floor for what takes 0.4 s.
        TimeLeftCase{
            "cheap_kind_unseen", {{30, 0.01}, {30, 0.5}, {40, 0.01}}, 60, "ETA at least 0:00\n"}),
    [](const testing::TestParamInfo<TimeLeftCase>& info) { return info.param.name; });

}  // namespace
