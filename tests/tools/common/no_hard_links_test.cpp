// An output kept from replacing another (Existing::Keep) on a file system
// that refuses hard links, as vfat and some network shares do: the name is
// claimed by an empty file and then taken by a rename. Whatever fails on the
// way, no empty file stays under the output's name.
//
// This test program stands in for the system's link and rename: while a
// case asks so, link fails as such a file system fails it, and rename fails
// as a full or read-only disk fails it; otherwise both pass through.
#ifndef _WIN32
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/tools/common/scratch_files.h"
#include "tools/common/files.h"

namespace {

int refusedLinkError = 0;   // errno of every link while not 0
int failedRenameError = 0;  // errno of every rename while not 0

template <typename Function>
Function Real(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int link(const char* from, const char* to) {
  if (refusedLinkError != 0) {
    errno = refusedLinkError;
    return -1;
  }
  static const auto real = Real<int (*)(const char*, const char*)>("link");
  return real(from, to);
}

extern "C" int rename(const char* from, const char* to) {
  if (failedRenameError != 0) {
    errno = failedRenameError;
    return -1;
  }
  static const auto real = Real<int (*)(const char*, const char*)>("rename");
  return real(from, to);
}

namespace {

using namespace tools;
namespace fs = std::filesystem;
using namespace scratch;

struct FileSystemBehaviour {
  int linkError;
  int renameError;
};

class WithoutHardLinks : public ::testing::Test {
 protected:
  void Behave(const FileSystemBehaviour& behaviour) {
    refusedLinkError = behaviour.linkError;
    failedRenameError = behaviour.renameError;
  }
  void TearDown() override { Behave({0, 0}); }
};

TEST_F(WithoutHardLinks, PlacesTheOutputOrLeavesNothingUnderItsName) {
  const struct {
    const char* what;
    FileSystemBehaviour behaviour;
    const char* message;  // nullptr: written
  } cases[] = {
      {"links refused (EPERM)", {EPERM, 0}, nullptr},
      {"links not supported", {ENOTSUP, 0}, nullptr},
      {"the rename fails, disk full", {EPERM, ENOSPC}, "out.bin: No space left on device"},
      {"the rename fails, read-only", {EPERM, EROFS}, "out.bin: Read-only file system"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = Folder("no-links");
    const std::string file = (folder / "out.bin").string();
    Behave(c.behaviour);
    try {
      WriteOutput(file, Bytes("whole"), Existing::Keep);
      Behave({0, 0});
      EXPECT_EQ(c.message, nullptr) << "written";
      EXPECT_EQ(Contents(file), "whole");
    } catch (const ToolError& error) {
      Behave({0, 0});
      ASSERT_NE(c.message, nullptr) << error.what();
      EXPECT_EQ(std::string(error.what()), (folder / c.message).string());
      EXPECT_FALSE(fs::exists(file));
    }
    EXPECT_EQ(FileCount(folder), c.message ? 0u : 1u);
  }
}

// A file that appeared under the name while the output was written.
TEST_F(WithoutHardLinks, StillKeepsAFileThatAppearedMeanwhile) {
  const fs::path folder = Folder("no-links-keep");
  const std::string file = (folder / "out.bin").string();
  {
    PendingOutput pending(file, Existing::Keep);
    pending.Write(Bytes("this run"));
    WriteOutput(file, Bytes("another run"));
    Behave({EPERM, 0});
    EXPECT_THROW(pending.Commit(), OutputExists);
  }
  Behave({0, 0});
  EXPECT_EQ(Contents(file), "another run");
  EXPECT_EQ(FileCount(folder), 1u);
}

}  // namespace
#endif
