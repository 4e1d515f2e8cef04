// The frame at the speaker from a device's answers, on explicit times: no
// clock is read, so nothing here depends on the machine's speed.
#include "engine/heard_position.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr int64_t kMs = 1000000;         // ns
constexpr int64_t kPlenty = 1000000000;  // frames given: no limit
// A start well away from zero, as a monotonic clock is.
constexpr int64_t kStartNs = 5000 * kMs;

// What happens to the position, in order: an answer of the device, the
// device running dry, or a read that must give `frames`.
struct Event {
  enum Kind { Answer, Forget, Read } kind;
  int64_t ms;      // after kStartNs
  int64_t frames;  // Answer: the device's position; Read: the expected result
  int64_t given = kPlenty;
};

struct Case {
  const char* name;
  std::vector<Event> events;
};

class HeardPositionTest : public testing::TestWithParam<Case> {};

TEST_P(HeardPositionTest, FollowsTheAnswers) {
  HeardPosition heard(kRate);
  for (const Event& e : GetParam().events) {
    const int64_t ns = kStartNs + e.ms * kMs;
    switch (e.kind) {
      case Event::Answer:
        heard.Answer(e.frames, ns);
        break;
      case Event::Forget:
        heard.Forget();
        break;
      case Event::Read:
        EXPECT_EQ(heard.At(ns, e.given), e.frames) << "at " << e.ms << " ms";
        break;
    }
  }
}

using E = Event;
const Case kCases[] = {
    {"NothingHeardBeforeTheFirstAnswer", {{E::Read, 0, 0}, {E::Read, 50, 0}}},
    {"RunsOnByTheClockBetweenAnswers",
     {{E::Answer, 0, 1000}, {E::Read, 0, 1000}, {E::Read, 10, 1441}, {E::Read, 100, 5410}}},
    // Read late, or counted in whole blocks: the answer lags and must not
    // pull the position back.
    {"ALaggingAnswerDoesNotHoldItBack",
     {{E::Answer, 0, 1000}, {E::Answer, 10, 1000}, {E::Read, 20, 1882}}},
    {"AMoreAdvancedAnswerMovesItOn",
     {{E::Answer, 0, 1000}, {E::Read, 5, 1220}, {E::Answer, 10, 2441}, {E::Read, 10, 2441}}},
    {"NeverPastTheFramesGiven",
     {{E::Answer, 0, 1000}, {E::Read, 100, 1200, 1200}, {E::Read, 200, 1300, 1300}}},
    {"NeverBackwards",
     {{E::Answer, 0, 5000},
      {E::Read, 0, 5000},
      {E::Read, 1, 5000, 1000},  // fewer frames given than already heard
      {E::Forget, 1, 0},
      {E::Answer, 10, 100},
      {E::Read, 10, 5000},
      {E::Read, 200, 100 + 190 * kRate / 1000}}},
    {"HoldsAfterTheDeviceRanDry",
     {{E::Answer, 0, 1000}, {E::Read, 10, 1441}, {E::Forget, 10, 0}, {E::Read, 500, 1441}}},
};

INSTANTIATE_TEST_SUITE_P(Answers, HeardPositionTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

// An answer far ahead (a device read just before it stalled) counts only
// while it is among the last kKept answers.
TEST(HeardPosition, AnOldAnswerLeavesAfterKeptMore) {
  HeardPosition heard(kRate);
  heard.Answer(100000, kStartNs);
  for (int n = 1; n <= HeardPosition::kKept; ++n) {
    heard.Answer(int64_t{n} * kRate / 1000, kStartNs + n * kMs);
  }
  const int64_t at = 2 * HeardPosition::kKept;  // ms
  EXPECT_EQ(heard.At(kStartNs + at * kMs, kPlenty), at * kRate / 1000);
}

// A device that counts whole 1024-frame buffers, each step answered 0 to 3 ms
// after it happened: the steps alone put the clock up to 23 ms behind and
// stutter; the position follows the sound to within the quickest answer's
// delay and never goes back.
TEST(HeardPosition, FollowsADeviceThatStepsByWholeBuffers) {
  constexpr int64_t kStep = 1024;
  HeardPosition heard(kRate);
  int64_t previous = 0, step = 0, worstBehind = 0;
  for (int64_t ms = 0; ms < 3000; ++ms) {
    // Every step whose answer is due by now.
    for (;;) {
      const int64_t stepNs = (step + 1) * kStep * 1000000000 / kRate;
      const int64_t delayNs = (step * 7 % 4) * kMs;
      if (stepNs + delayNs > ms * kMs) break;
      ++step;
      heard.Answer(step * kStep, kStartNs + stepNs + delayNs);
    }
    const int64_t now = heard.At(kStartNs + ms * kMs, kPlenty);
    ASSERT_GE(now, previous) << "at " << ms << " ms";
    previous = now;
    if (step < 2) continue;  // not yet a quickest answer to go by
    const int64_t playing = ms * kRate / 1000;
    EXPECT_LE(now, playing + 2) << "never ahead of the sound, at " << ms << " ms";
    worstBehind = std::max(worstBehind, playing - now);
  }
  EXPECT_LE(worstBehind, 3 * kRate / 1000 + 1) << "behind by more than the slowest answer";
}

}  // namespace
