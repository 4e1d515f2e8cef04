#include "base/two_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

TEST(RunOnTwoThreads, RunsTheSecondHalfOnTheCallerAndTheFirstBesideIt) {
  std::thread::id ids[2];
  RunOnTwoThreads([&](int half) { ids[half] = std::this_thread::get_id(); });
  EXPECT_EQ(ids[1], std::this_thread::get_id());
  EXPECT_NE(ids[0], std::thread::id{});
  EXPECT_NE(ids[0], ids[1]);
}

// A half that throws must not end the process nor leave the other half
// running: the caller gets the exception after both have finished.
TEST(RunOnTwoThreads, HandsAHalfsExceptionToTheCallerAfterBothFinish) {
  struct Case {
    bool throws[2];
    const char* expected;  // the first half's when both throw
  } cases[] = {
      {{true, false}, "half 0"},
      {{false, true}, "half 1"},
      {{true, true}, "half 0"},
  };
  for (const Case& c : cases) {
    std::atomic<int> finished{0};
    std::string caught;
    try {
      RunOnTwoThreads([&](int half) {
        // The throwing half waits a moment so that an early return would
        // leave the other still running.
        if (c.throws[half]) {
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
          ++finished;
          throw std::runtime_error("half " + std::to_string(half));
        }
        ++finished;
      });
    } catch (const std::runtime_error& error) {
      caught = error.what();
    }
    EXPECT_EQ(caught, c.expected) << c.throws[0] << c.throws[1];
    EXPECT_EQ(finished.load(), 2) << c.throws[0] << c.throws[1];
  }
}

}  // namespace
