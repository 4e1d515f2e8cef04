// Faults a plain command line cannot make: a user without rights, and a
// memory limit that only bounded work stays under.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "tests/tools/commands/fixtures.h"
#include "tests/tools/commands/shell.h"

namespace {

namespace fs = std::filesystem;

struct Denied {
  std::string command;  // run as nobody in a folder that is root's alone
  std::string message;
};

void PrintTo(const Denied& c, std::ostream* os) {
  *os << c.command;
}

class WithoutRights : public testing::TestWithParam<Denied> {};

TEST_P(WithoutRights, SaysPermissionDeniedAndLeavesNothing) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run a command as another user";
  const fs::path folder = ScratchFolder("rights");
  for (const char* file : {"c64.ppm", "c64.hwl", "p.tex"})
    fs::copy_file(Fixtures() / file, folder / file);
  const std::string asNobody = "setpriv --reuid=nobody --regid=nogroup --clear-groups ";
  const ShellRun probe =
      RunShell("chmod 755 . && chmod 600 c64.hwl && " + asNobody + "test -r c64.ppm", folder);
  if (probe.status != 0)
    GTEST_SKIP() << "nobody cannot reach the build folder, or setpriv is missing: " << probe.err;
  const auto before = Snapshot(folder);
  const ShellRun run = RunShell(asNobody + "sh -c '" + GetParam().command + "'", folder);
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
  EXPECT_EQ(Snapshot(folder), before);
}

INSTANTIATE_TEST_SUITE_P(
    Nobody, WithoutRights,
    testing::Values(Denied{"hwl info c64.hwl", "hwl: c64.hwl: permission denied"},
                    Denied{"hwl encode c64.ppm o.hwl",
                           "hwl: o.hwl: permission denied (cannot write in .)"},
                    Denied{"texgen compile /dev/null o.tex",
                           "texgen: o.tex: permission denied (cannot write in .)"}));

// Every size line of a card used to keep a canvas of its own: two thousand
// of them needed gigabytes. Only the last one counts, and only it is kept.
TEST(Cards, ManySizeLinesKeepOneCanvas) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more address space than the limit allows";
#endif
  const fs::path folder = ScratchFolder("sizes");
  std::string card;
  for (int n = 0; n < 2000; ++n) card += "size 1024 1024\n";
  WriteFile(folder / "many.card", card + "size 16 8\n");
  const ShellRun run = RunShell("ulimit -v 1000000; cards many.card o.ppm", folder);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadFile(folder / "o.ppm").substr(0, 11), "P6\n16 8\n255");
}

}  // namespace
