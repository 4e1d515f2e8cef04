// What a platform cannot do for a test, said beside the test: it skips with
// its reason, so a run lists it as skipped rather than leaving it out.
//
//   SKIP_UNDER_WINE() << "Wine has no directory symlinks";
//   SKIP_ON_WINDOWS() << kChildScratchFolder;
#pragma once

#include <gtest/gtest.h>

// True when the program runs under Wine (its ntdll exports
// wine_get_version, which Windows' own does not); false on other systems.
bool RunningUnderWine();

#ifdef _WIN32
inline constexpr bool kWindowsBuild = true;
#else
inline constexpr bool kWindowsBuild = false;
#endif

// The if/else shape keeps a following else from binding to the macro's if.
#define SKIP_UNDER_WINE()    \
  if (!RunningUnderWine()) { \
  } else                     \
    GTEST_SKIP() << "under Wine: "

// Why a death test that reads back the child's error.txt cannot run on
// Windows: there the child is a new process that runs the test from its start,
// so it writes into a scratch folder of its own, not the one the test reads.
inline constexpr const char* kChildScratchFolder =
    "a death test's child writes error.txt into a scratch folder of its own";

#define SKIP_ON_WINDOWS() \
  if (!kWindowsBuild) {   \
  } else                  \
    GTEST_SKIP() << "on Windows: "
