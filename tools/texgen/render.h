// texgen render: runs a program set on layers of the asked size and returns
// layer 4, the finished texture, as an RGB picture. Large renders report
// their progress on standard error.
#pragma once

#include "texgen/texgen.h"
#include "tools/common/picture.h"

// Renders of at least kProgressSide x kProgressSide pixels show progress.
inline constexpr int kProgressSide = 2048;
inline constexpr int64_t kProgressPixels = int64_t{kProgressSide} * kProgressSide;

// Both sides powers of two from 2 to texgen::MaxLayerSize.
bool IsPowerOfTwoSize(int width, int height);

tools::Picture RenderPrograms(const texgen::ProgramSet& programs, int width, int height,
                              bool showProgress);
