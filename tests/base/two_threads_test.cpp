#include "base/two_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

TEST(RunOnTwoThreads, RunsTheSecondHalfOnTheCallerAndTheFirstBesideIt) {
  std::thread::id ids[2];
  RunOnTwoThreads([&](int half) { ids[half] = std::this_thread::get_id(); });
  EXPECT_EQ(ids[1], std::this_thread::get_id());
  EXPECT_NE(ids[0], std::thread::id{});
  EXPECT_NE(ids[0], ids[1]);
}

// A half that throws must not end the process nor leave the other half
// undone or still running: the caller gets the exception after both have
// finished. The same promise holds on two threads and where both halves run
// in turn on the caller (the only way a build without threads runs them).
TEST(RunOnTwoThreads, HandsAHalfsExceptionToTheCallerAfterBothFinish) {
  using Runner = void (*)(const std::function<void(int)>&);
  const struct {
    const char* name;
    Runner run;
  } runners[] = {
      {"two threads", [](const std::function<void(int)>& work) { RunOnTwoThreads(work); }},
      {"in turn", [](const std::function<void(int)>& work) { RunHalvesInTurn(work); }},
  };
  struct Case {
    bool throws[2];
    const char* expected;  // the first half's when both throw
  } cases[] = {
      {{true, false}, "half 0"},
      {{false, true}, "half 1"},
      {{true, true}, "half 0"},
  };
  for (const auto& runner : runners) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << runner.name << ", throws " << c.throws[0] << c.throws[1]);
      std::atomic<int> finished{0};
      std::string caught;
      try {
        runner.run([&](int half) {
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
      EXPECT_EQ(caught, c.expected);
      EXPECT_EQ(finished.load(), 2);
    }
  }
}

TEST(RunHalvesInTurn, RunsHalfZeroThenHalfOneOnTheCaller) {
  std::vector<std::pair<int, std::thread::id>> runs;
  RunHalvesInTurn([&](int half) { runs.emplace_back(half, std::this_thread::get_id()); });
  const std::thread::id caller = std::this_thread::get_id();
  EXPECT_EQ(runs, (std::vector<std::pair<int, std::thread::id>>{{0, caller}, {1, caller}}));
}

}  // namespace
