// The read-back's pixel layout and the PNG's.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int kBgrxBytes = 4;  // blue, green, red, one ignored: as read back
inline constexpr int kRgbBytes = 3;

// Drops the fourth byte and reverses the other three, pixel by pixel.
void BgrxToRgb(const uint8_t* bgrx, uint8_t* rgb, size_t pixels);
