// The progress on standard error: on a terminal one line redrawn in place,
// each redraw covering the one before whatever the numbers' widths, ended
// once, also when the run stops before its end; elsewhere a line at every
// twentieth of the frames; and the time left in both, kind of frame by kind.
#include "tools/capture/progress.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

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

INSTANTIATE_TEST_SUITE_P(Table, ProgressTimeLeft,
                         testing::Values(
                             // Before the first costly frame its kind has no cost to go by: its
                             // 50 frames count as nothing and are named.
                             TimeLeftCase{"costly_kind_unseen",
                                          {{50, 0.01}, {50, 0.5}},
                                          50,
                                          "ETA at least 0:00 + 50 frames not timed yet\n"},
                             // Then 40 frames left at 0.5 s each.
                             TimeLeftCase{"costly_kind_seen",
                                          {{50, 0.01}, {50, 0.5}},
                                          60,
                                          "frame 60/100 (60%), 0:05 elapsed, 10.9 fps, ETA 0:20\n"},
                             // A cheap kind still to come after costly ones (the credits after
                             // the scenes): 0.40 s of frames left. Counted at the cheapest kind
                             // drawn so far (0.2 s) it would be "at least 0:08", no floor at all.
                             TimeLeftCase{"cheap_kind_unseen",
                                          {{20, 0.2}, {20, 0.5}, {40, 0.01}},
                                          40,
                                          "ETA at least 0:00 + 40 frames not timed yet\n"},
                             // 19 frames of 0.45 s left (8.55 s) beside untimed ones: a floor is
                             // rounded down, never up past the time it bounds.
                             TimeLeftCase{"floor_rounded_down",
                                          {{40, 0.45}, {20, 0.01}},
                                          21,
                                          "ETA at least 0:08 + 20 frames not timed yet\n"},
                             // Every kind timed: an estimate, to the nearest second (8.55 s).
                             TimeLeftCase{"estimate_rounded", {{40, 0.45}}, 21, "ETA 0:09\n"}),
                         [](const testing::TestParamInfo<TimeLeftCase>& info) {
                           return info.param.name;
                         });

}  // namespace

namespace {

// Away from a terminal a line is printed each time the frames done reach
// another twentieth of the total, so that a log shows how far a run got;
// the last line is the last frame.
struct StepCase {
  const char* name;
  int64_t total;
  std::vector<int64_t> lines;  // the frames done of each line
  const char* first;           // the first line's start
};

void PrintTo(const StepCase& c, std::ostream* os) {
  *os << c.name;
}

class ProgressLineSteps : public testing::TestWithParam<StepCase> {};

TEST_P(ProgressLineSteps, ALineAtEveryTwentiethOfTheFrames) {
  const StepCase& c = GetParam();
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  fakeNow = {};
  {
    Progress progress(c.total, ProgressStyle::Lines, out, FakeNow);
    for (int64_t done = 1; done <= c.total; ++done) {
      fakeNow += std::chrono::milliseconds(10);
      progress.Update(done, false);
    }
    progress.Finish();
  }
  std::string text(16384, '\0');
  std::rewind(out);
  text.resize(std::fread(text.data(), 1, text.size(), out));
  std::fclose(out);

  std::vector<int64_t> lines;
  for (size_t start = 0; start < text.size();) {
    const size_t end = text.find('\n', start);
    ASSERT_NE(end, std::string::npos) << "an unended line: " << text.substr(start);
    long long done = 0, total = 0;
    ASSERT_EQ(std::sscanf(text.c_str() + start, "frame %lld/%lld", &done, &total), 2)
        << text.substr(start, end - start);
    EXPECT_EQ(total, c.total);
    lines.push_back(done);
    start = end + 1;
  }
  EXPECT_EQ(lines, c.lines) << text;
  EXPECT_TRUE(text.starts_with(c.first)) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProgressLineSteps,
    testing::Values(
        // Fewer frames than steps: every frame crosses one.
        StepCase{"seven", 7, {1, 2, 3, 4, 5, 6, 7}, "frame 1/7 (14%), "},
        // One frame per step.
        StepCase{"twenty",
                 20,
                 {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20},
                 "frame 1/20 (5%), "},
        // 2.5 frames per step: the first line at 3 frames (6%), not 2 (4%).
        StepCase{"fifty",
                 50,
                 {3, 5, 8, 10, 13, 15, 18, 20, 23, 25, 28, 30, 33, 35, 38, 40, 43, 45, 48, 50},
                 "frame 3/50 (6%), "},
        // A frame in the thousands: 5% is 1553 / 20 = 77.65 frames.
        StepCase{"whole_show",
                 1553,
                 {78,  156, 233,  311,  389,  466,  544,  622,  699,  777,
                  855, 932, 1010, 1088, 1165, 1243, 1321, 1398, 1476, 1553},
                 "frame 78/1553 (5%), "}),
    [](const testing::TestParamInfo<StepCase>& info) { return info.param.name; });

}  // namespace
