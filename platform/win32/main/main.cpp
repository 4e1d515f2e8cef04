// The show executable on Windows. It takes no command line: every choice is
// made in the startup dialog.
#include "platform/win32/win32_platform.h"
#include "runtime/production.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
  Win32Platform platform(instance, showCommand);
  SetPlatform(&platform);
  return RunProduction();
}
