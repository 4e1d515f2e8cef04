// Shared by the engine tests: a recording GL, the fake platform (so that a
// fatal report has a window to release) and a scratch working directory, so
// that error.txt and data files never land in the source tree.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "engine/gl.h"
#include "engine/platform.h"
#include "platform/fake/fake_platform.h"
#include "platform/fake/recording_gl.h"

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RecordingGl::Install();
    SetPlatform(&platform_);
    previous_ = std::filesystem::current_path();
    // A folder of its own per test: the process id keeps parallel test
    // processes apart, the counter successive tests; a leftover of an
    // earlier process with the same id is cleared first.
    static int serial = 0;
    scratch_ = std::filesystem::temp_directory_path() /
               ("quillhaven-engine-" + std::to_string(getpid()) + "-" + std::to_string(++serial));
    std::filesystem::remove_all(scratch_);
    ASSERT_TRUE(std::filesystem::create_directories(scratch_));
    std::filesystem::current_path(scratch_);
  }
  void TearDown() override {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(scratch_);
    SetPlatform(nullptr);
  }

  static std::string ReadFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  FakePlatform platform_;
  std::filesystem::path previous_;
  std::filesystem::path scratch_;
};

// One expected GL call: its name and all its logged arguments.
struct ExpectedCall {
  std::string name;
  std::vector<double> args;
};

inline std::string Describe(const std::string& name, const std::vector<double>& args) {
  return GlCall{name, args, nullptr}.ToString();
}

// Compares calls with expected: names and argument counts exactly, values
// exactly or, with a tolerance, within it.
inline void ExpectCalls(const std::vector<GlCall>& calls, const std::vector<ExpectedCall>& expected,
                        double tolerance = 0) {
  ASSERT_EQ(calls.size(), expected.size());
  for (size_t i = 0; i < calls.size(); ++i) {
    ASSERT_EQ(calls[i].name, expected[i].name) << "call " << i;
    ASSERT_EQ(calls[i].args.size(), expected[i].args.size()) << "call " << i;
    for (size_t a = 0; a < calls[i].args.size(); ++a) {
      if (tolerance == 0) {
        ASSERT_EQ(calls[i].args[a], expected[i].args[a])
            << "call " << i << ": " << calls[i].ToString() << " expected "
            << Describe(expected[i].name, expected[i].args);
      } else {
        ASSERT_NEAR(calls[i].args[a], expected[i].args[a], tolerance)
            << "call " << i << ": " << calls[i].ToString() << " expected "
            << Describe(expected[i].name, expected[i].args);
      }
    }
  }
}

// The calls of the log from index first on.
inline std::vector<GlCall> LogFrom(size_t first) {
  const std::vector<GlCall>& log = RecordingGl::Log();
  return {log.begin() + static_cast<std::ptrdiff_t>(first), log.end()};
}
