// Placeholder until the codec lands: the header record only.
#pragma once
#include <cstdint>
struct HwlHeader {
  char Magic[3];
  uint16_t Width;
  uint16_t Height;
  uint8_t Depth;
  uint8_t Levels;
  uint32_t CodeCount[3];
  uint32_t ValueCount[3];
  uint8_t ValueBits[3];
} __attribute__((packed));
static_assert(sizeof(HwlHeader) == 36);
