#include "scenes/sine_table.h"

#include <cmath>
#include <numbers>

int32_t SineTable[361];

void BuildSineTable() {
  for (int d = 0; d <= 360; ++d) {
    // Truncated toward zero: sin 30 degrees is just below 0.5, so entry 30 is 511.
    SineTable[d] = static_cast<int32_t>(std::sin(d * std::numbers::pi / 180) * 1024);
  }
}
