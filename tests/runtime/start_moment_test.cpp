/*
 * Tests how the start moment is read: ParseStartMoment takes only plain decimal digits naming a
 * millisecond from 0 through kShowEndMs, and the environment reader gives 0 when the variable is
 * unset or empty and otherwise exits with code 1 and a one-line message.
 */
#include "runtime/start_moment.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "show/segments.h"
#include "tests/support/start_moment_variable.h"

namespace {

// Leading zeros pass; a sign, a space, a fraction, a colon, or one millisecond past the end does
// not.
TEST(StartMoment, AcceptsWholeMillisecondsOfTheShowOnly) {
  const struct {
    const char* text;
    std::optional<int32_t> ms;
  } cases[] = {
      {"0", 0},
      {"150000", 150000},
      {"155120", kShowEndMs},  // the last frame
      {"007", 7},
      {"155121", std::nullopt},  // past the end
      {"9999999999", std::nullopt},
      {"-5", std::nullopt},
      {"+5", std::nullopt},
      {"1.5", std::nullopt},
      {"2:05", std::nullopt},
      {" 5", std::nullopt},
      {"5 ", std::nullopt},
      {"abc", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseStartMoment(c.text), c.ms) << '"' << c.text << '"';
  }
}

TEST(StartMoment, EnvironmentGivesTheMomentOrEndsTheProcess) {
  SetStartMoment(nullptr);
  EXPECT_EQ(StartMomentFromEnvironment(), 0);
  SetStartMoment("");
  EXPECT_EQ(StartMomentFromEnvironment(), 0);
  SetStartMoment("42000");
  EXPECT_EQ(StartMomentFromEnvironment(), 42000);
  SetStartMoment("-1");
  // A death test, so the exit ends a child process and not the test binary.
  EXPECT_EXIT(StartMomentFromEnvironment(), testing::ExitedWithCode(1),
              "^QUILLHAVEN_FROM=-1: not a moment of the show \\(whole milliseconds from 0 to "
              "155120\\)\n$");
  // Left unset so later tests read the default.
  SetStartMoment(nullptr);
}

}  // namespace
