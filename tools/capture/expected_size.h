// The MP4's expected size, said in the plan line before the long work
// starts. It is known only for the default quality, the one measured: from
// the bytes each kind of segment took in whole-show captures.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/frame_layout.h"

struct SizeRange {
  double least = 0;  // bytes, had every segment been its kind's cheapest
  double typical = 0;
  double most = 0;  // had every segment been its kind's costliest
};

// The default quality's MP4 of the show from fromMs to toMs, sound included,
// with the picture and drawing of layout.
SizeRange ExpectedVideoBytes(const FrameLayout& layout, int32_t fromMs, int32_t toMs);

// "about 99 MB (34 to 222 MB)": all three in the unit the largest needs, kB
// below a megabyte, MB with a tenth below ten of them, whole MB above.
std::string SizeRangeText(const SizeRange& bytes);
