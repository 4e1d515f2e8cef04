// Starts as the show does, up to where it takes its random seed: a fresh SDL
// platform, nothing initialised yet. Prints the tick count it reads there.
#include <cstdio>

#include "platform/sdl/sdl_platform.h"

int main() {
  SdlPlatform platform;
  std::printf("%u\n", platform.TickCount());
  return 0;
}
