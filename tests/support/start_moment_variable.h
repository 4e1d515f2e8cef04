// The native show's start moment set for a test: QUILLHAVEN_FROM in the
// process's environment.
#pragma once

#include <cstdlib>

#include "runtime/start_moment.h"

// Sets the start moment's variable, or removes it (null). Windows removes a
// variable set empty as well.
inline void SetStartMoment(const char* value) {
#ifdef _WIN32
  _putenv_s(kStartMomentVariable, value ? value : "");
#else
  value ? setenv(kStartMomentVariable, value, 1) : unsetenv(kStartMomentVariable);
#endif
}
