// x264's settings for the capture's MP4: a preset and a constant rate
// factor. The rate factor is kept in tenths: x264 takes fractions, and a
// tenth is as fine as a setting needs to be told apart.
#pragma once

#include <string>

struct VideoQuality {
  const char* preset;
  int crfTenths;
};

// "20" or "20.7", as x264 and the plan line take it.
inline std::string CrfText(int crfTenths) {
  std::string text = std::to_string(crfTenths / 10);
  if (crfTenths % 10 != 0) text += "." + std::to_string(crfTenths % 10);
  return text;
}
