// Counts the calls of the global operator new in the test program that links
// it (the test_support library), so that a test can show a stretch of code
// allocates nothing.
#pragma once

#include <cstddef>

size_t AllocationCount();
