// Counts the calls of the global operator new in this test program, so that
// a test can show a stretch of code allocates nothing.
#pragma once

#include <cstddef>

size_t AllocationCount();
