#include "tests/support/platform_limits.h"

#ifdef _WIN32

#include <windows.h>

bool RunningUnderWine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

#else

bool RunningUnderWine() {
  return false;
}

#endif
