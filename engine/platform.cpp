/*
 * Holds the one backend that SetPlatform installs; CurrentPlatform aborts with a message when none
 * has been installed yet.
 */
#include "engine/platform.h"

#include <cstdio>
#include <cstdlib>

namespace {
Platform* installed = nullptr;
}

void SetPlatform(Platform* platform) {
  installed = platform;
}

Platform& CurrentPlatform() {
  if (!installed) {
    std::fputs("internal error: no platform installed\n", stderr);
    std::abort();
  }
  return *installed;
}
