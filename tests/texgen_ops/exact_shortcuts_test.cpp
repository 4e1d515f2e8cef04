// The cheaper paths of the numeric helpers against the plain extended
// formulas they stand in for, on the inputs where a shortcut could slip:
// values a hair beside an integer, both signs, and the edges of each range.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "texgen/operations.h"
#include "texgen/texgen.h"

namespace texgen {
namespace {

// Trunc through the double nearest to v lands one off when v lies closer to
// an integer than half a double's step; these sit exactly there.
TEST(ExactShortcuts, ConversionsTruncateValuesBesideAnInteger) {
  const long double tiny = 0x1p-60L;
  const struct {
    long double v;
    int clamped, wrapped;
    int32_t truncated;
  } cases[] = {
      {5.0L - tiny, 4, 4, 4},
      {5.0L + tiny, 5, 5, 5},
      {-5.0L + tiny, 0, 252, -4},
      {-5.0L - tiny, 0, 251, -5},
      {1.0L - tiny, 0, 0, 0},
      {-1.0L + tiny, 0, 0, 0},
      {255.0L - 0x1p-55L, 254, 254, 254},  // the closest below 255
      {0x1p52L - 0.5L, 255, 255, INT32_MIN},
      {0x1p52L + 0.5L, 255, 0, INT32_MIN},
      {-0x1p52L - 0.5L, 0, 0, INT32_MIN},
      {2147483647.0L + 0.75L, 255, 255, INT32_MAX},
      {-2147483648.0L - 0.75L, 0, 0, INT32_MIN},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(double(c.v));
    EXPECT_EQ(clampToByte(c.v), c.clamped);
    EXPECT_EQ(wrapToByte(c.v), c.wrapped);
    EXPECT_EQ(truncToInt32(c.v), c.truncated);
  }
}

// The single-precision overloads agree with the extended ones everywhere,
// the edges of the int32 range and NaN included.
TEST(ExactShortcuts, SingleOverloadsMatchTheExtendedOnes) {
  const float values[] = {-2147483904.0f,
                          -2147483648.0f,
                          -300.5f,
                          -0.75f,
                          -0.0f,
                          0.999999940f,
                          254.999985f,
                          255.0f,
                          255.5f,
                          2147483520.0f,
                          2147483648.0f,
                          std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::quiet_NaN()};
  for (float v : values) {
    SCOPED_TRACE(v);
    EXPECT_EQ(clampToByte(v), clampToByte(static_cast<long double>(v)));
    EXPECT_EQ(truncToInt32(v), truncToInt32(static_cast<long double>(v)));
  }
}

// embossLayer takes intSqrt from a table below 2^16 and 255 above: right
// only if intSqrt never falls below 256 there, over every length its
// differences can reach (each lies in 128 - 765 .. 128 + 765).
TEST(ExactShortcuts, IntSqrtStaysAbove255FromTwoToTheSixteen) {
  const uint32_t largest = 2 * (128 + 765) * (128 + 765);
  for (uint32_t n = 65536; n <= largest; ++n) ASSERT_GE(intSqrt(n), 256u) << n;
}

// mandelBrot against the escape count written out in extended precision,
// pixel by pixel: the whole set, the boundary of the main cardioid, and a
// deep zoom where orbits run long before they settle or escape.
TEST(ExactShortcuts, MandelbrotCountsMatchTheExtendedIteration) {
  auto reference = [](float cr, float ci) {
    float zr = cr, zi = ci;
    for (int i = 0; i < 256; ++i) {
      const float zr2 = zr * zr, zi2 = zi * zi;
      if (static_cast<long double>(zr2) + zi2 > 16.0f) return i;
      const float next = float(static_cast<long double>(zr) * 2.0L * zi + ci);
      zr = float(static_cast<long double>(zr2) - zi2 + cr);
      zi = next;
    }
    return 255;
  };
  const struct {
    float left, width, top, height;
  } windows[] = {{-2.0f, 3.0f, -1.5f, 3.0f},
                 {-0.80f, 0.1f, 0.05f, 0.1f},
                 {-0.1592f, 0.0004f, 1.0330f, 0.0004f}};
  ASSERT_TRUE(initLayers(64, 64));
  for (const auto& w : windows) {
    SCOPED_TRACE(w.left);
    mandelBrot(4, w.left, w.width, w.top, w.height, 16.0f);
    const float dx = float(static_cast<long double>(w.width) / 64);
    const float dy = float(static_cast<long double>(w.height) / 64);
    float ci = w.top;
    for (int y = 0; y < 64; ++y, ci = ci + dy) {
      float cr = w.left;
      for (int x = 0; x < 64; ++x, cr = cr + dx)
        ASSERT_EQ(pixelAt(4, x, y)[0], reference(cr, ci)) << x << "," << y;
    }
  }
  freeLayers();
}

// A channel sum within 2^-40 of an integer is decided as the extended sum
// decides it, whether the double partial sums are exact (the fast path) or
// rounded. The last weights sum to 1 - 2^-60: double rounds that up to 1,
// the extended sum keeps it below.
TEST(ExactShortcuts, BlendChannelBesideAnIntegerFollowsTheExtendedSum) {
  const CornerWeights weights[] = {
      {0.25f, 0.25f, 0.25f, 0.25f},
      {1.0f, 0.0f, 0.0f, 0.0f},
      {0.5f, 0.5f, 0.0f, 0.0f},
      {0.6f, 0.4f, 0.0f, 0.0f},
      {0.5f, 0x1p-60f, 0.5f, 0x1p-100f},
      {0.5f, 0x1p-25f - 0x1p-48f, 0.5f - 0x1p-25f, 0x1p-48f - 0x1p-60f},
  };
  const uint8_t bytes[] = {0, 1, 2, 127, 128, 255};
  int decided = 0;
  for (const CornerWeights& w : weights) {
    for (uint8_t a : bytes) {
      for (uint8_t b : bytes) {
        for (uint8_t c : bytes) {
          for (uint8_t d : bytes) {
            const long double sum =
                static_cast<long double>(a) * w.w00 + static_cast<long double>(b) * w.w10 +
                static_cast<long double>(c) * w.w01 + static_cast<long double>(d) * w.w11;
            const int32_t nearest = int32_t(std::nearbyint(double(sum)));
            if (nearest < 1 || std::fabs(double(sum - nearest)) > 0x1p-40) continue;
            SCOPED_TRACE(::testing::Message() << int(a) << ' ' << int(b) << ' ' << int(c) << ' '
                                              << int(d) << " weights " << w.w10);
            EXPECT_EQ(blendChannelExtended(a, b, c, d, w, nearest), wrapToByte(sum));
            ++decided;
          }
        }
      }
    }
  }
  EXPECT_GT(decided, 100);
  EXPECT_EQ(blendChannelExtended(1, 1, 1, 1, weights[5], 1), 0);
}

}  // namespace
}  // namespace texgen
