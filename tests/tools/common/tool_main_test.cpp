// What RunTool makes of each way a tool's work ends: the status and the
// lines on standard error. Nothing thrown may end the process unreported.
#ifndef _WIN32
#include "tools/common/tool_main.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <new>
#include <stdexcept>
#include <string>

namespace {

using namespace tools;

// One way a tool body ends, paired with the exit status and the exact standard-error text RunTool
// must give for it.
struct Ending {
  const char* what;
  tools::ToolBody body;
  int status;
  std::string said;  // standard error
};

void PrintTo(const Ending& c, std::ostream* os) {
  *os << c.what;
}

class EndedBy : public testing::TestWithParam<Ending> {};

TEST_P(EndedBy, TheStatusAndOneReport) {
  std::FILE* said = std::tmpfile();
  ASSERT_NE(said, nullptr);
  // stderr is flushed before the descriptor is swapped, so earlier buffered text is not captured.
  // It is flushed again after RunTool, so the tool's lines reach the file before the old
  // descriptor returns.
  std::fflush(stderr);
  const int standardError = dup(STDERR_FILENO);
  dup2(fileno(said), STDERR_FILENO);
  char name[] = "tool";
  char* argv[] = {name, nullptr};
  // "tool" is the prefix each reported line starts with. argc is 1, so the body gets no words.
  const int status = RunTool({"tool", "", "it failed"}, 1, argv, GetParam().body);
  std::fflush(stderr);
  dup2(standardError, STDERR_FILENO);
  close(standardError);
  std::rewind(said);
  std::string text;
  for (int c; (c = std::fgetc(said)) != EOF;) text += static_cast<char>(c);
  std::fclose(said);
  EXPECT_EQ(status, GetParam().status);
  EXPECT_EQ(text, GetParam().said);
}

// Statuses are 0 when done, 2 for a UsageError (followed by the help hint), and 1 for everything
// else. bad_alloc gets its own wording, and any other exception's what() follows "unexpected
// failure:".
INSTANTIATE_TEST_SUITE_P(
    Table, EndedBy,
    testing::Values(
        Ending{"done", [](const std::vector<std::string>&) { return kExitSuccess; }, 0, ""},
        Ending{"ToolError",
               [](const std::vector<std::string>&) -> int { throw ToolError("x.png: broken"); }, 1,
               "tool: x.png: broken\n"},
        Ending{"UsageError",
               [](const std::vector<std::string>&) -> int { throw UsageError("bad word"); }, 2,
               "tool: bad word\nTry 'tool --help' for more information.\n"},
        Ending{"bad_alloc", [](const std::vector<std::string>&) -> int { throw std::bad_alloc(); },
               1, "tool: out of memory\n"},
        Ending{"another exception",
               [](const std::vector<std::string>&) -> int { throw std::out_of_range("slot 12"); },
               1, "tool: unexpected failure: slot 12\n"}));

}  // namespace
#endif
