// The show executable on Linux. It takes no command line: every choice is
// made in the startup dialog.
#include "platform/linux/allocator.h"
#include "platform/sdl/sdl_platform.h"
#include "runtime/production.h"

int main() {
  TuneAllocatorForSoftwareGl();
  SdlPlatform platform;
  SetPlatform(&platform);
  return RunProduction();
}
