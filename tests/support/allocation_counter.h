// Counts the calls of the global operator new in the test program that links
// it (the test_support library), so that a test can show a stretch of code
// allocates nothing.
#pragma once

#include <cstddef>

size_t AllocationCount();
// Bytes asked of operator new in the same program, all calls together.
size_t AllocatedBytes();
