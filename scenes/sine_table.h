// The integer sine table the plasma reads, built once during loading.
#pragma once

#include <cstdint>

// SineTable[d] = Trunc(sin(d degrees) x 1024), d = 0..360.
extern int32_t SineTable[361];

void BuildSineTable();
