// A tool stopped by a signal while its outputs are unfinished: the hooks
// run, every temporary goes, one line is said, and the tool ends by that
// signal. Each case is a child process running a tool through RunTool
// (POSIX: Windows has neither fork nor these signals from outside).
#ifndef _WIN32
#include "tools/common/interruption.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/tools/common/scratch_files.h"
#include "tools/common/files.h"
#include "tools/common/tool_main.h"

namespace {

using namespace tools;
namespace fs = std::filesystem;
using namespace scratch;

// The hook a capture uses for its encoder; here it says it ran, on the
// descriptor the test reads standard error from.
void SayHookRan(void*) {
  const char line[] = "hook ran\n";
  (void)!write(STDERR_FILENO, line, sizeof line - 1);
}

// The tool: two unfinished outputs and a hook, then waits to be stopped.
int Unfinished(const std::vector<std::string>& words) {
  PendingOutput first(words[0] + "/a.bin");
  PendingOutput second(words[0] + "/b.bin", Existing::Keep);
  first.Write(std::vector<uint8_t>(1000, 7));
  const SignalHook hook(SayHookRan, nullptr);
  std::ofstream(words[0] + "/ready") << "";
  for (;;) pause();
}

struct Stop {
  int signal;
  const char* line;
};

void PrintTo(const Stop& c, std::ostream* os) {
  *os << strsignal(c.signal);
}

class StoppedBySignal : public testing::TestWithParam<Stop> {};

TEST_P(StoppedBySignal, LeavesNoTemporaryAndEndsByTheSignal) {
  const fs::path folder = Folder("signal");
  std::ofstream(folder / "a.bin") << "old";
  int errors[2];
  ASSERT_EQ(pipe(errors), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(errors[1], STDERR_FILENO);
    std::string folderName = folder.string();
    char* argv[] = {const_cast<char*>("tool"), folderName.data(), nullptr};
    _exit(RunTool({"tool", "", "it failed"}, 2, argv, Unfinished));
  }
  close(errors[1]);
  // Both temporaries, the old a.bin and the marker exist once it is ready.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!fs::exists(folder / "ready") && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_EQ(FileCount(folder), 4u);
  kill(child, GetParam().signal);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  std::string said;
  char block[256];
  for (ssize_t got; (got = read(errors[0], block, sizeof block)) > 0;) said.append(block, got);
  close(errors[0]);

  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), GetParam().signal);
  EXPECT_EQ(said, std::string("hook ran\ntool: ") + GetParam().line + "\n");
  fs::remove(folder / "ready");
  EXPECT_EQ(FileCount(folder), 1u);
  std::ifstream old(folder / "a.bin");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(old), {}), "old");
}

INSTANTIATE_TEST_SUITE_P(Signals, StoppedBySignal,
                         testing::Values(Stop{SIGINT, "interrupted"}, Stop{SIGTERM, "terminated"},
                                         Stop{SIGHUP, "terminated"}));

// Registered outputs that were committed or dropped are no longer the
// handler's: their slots serve again, as many times as outputs come.
TEST(RemovedOnSignal, SlotsComeBackForEveryOutput) {
  const fs::path folder = Folder("slots");
  for (size_t round = 0; round < 4 * kMaxRemovedOnSignal; ++round) {
    PendingOutput output((folder / ("f" + std::to_string(round % 3))).string());
    if (round % 2 == 0) output.Commit();
  }
  EXPECT_EQ(FileCount(folder), 3u);
}

}  // namespace
#endif
