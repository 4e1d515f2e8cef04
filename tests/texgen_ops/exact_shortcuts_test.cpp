// The cheaper paths of the numeric helpers against the plain extended
// formulas they stand in for, on the inputs where a shortcut could slip:
// values a hair beside an integer, both signs, and the edges of each range.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "texgen/operations.h"
#include "texgen/texgen.h"

namespace texgen {
namespace {

// The sum, product and quotient of two singles rounded from double against
// the same from extended precision: the pairs where a second rounding could slip
// (ties of the single, sums a hair beside a tie, exponents far apart,
// subnormals, overflow, infinities), then pairs of random bits across every
// exponent.
TEST(ExactShortcuts, SingleSumAndProductRoundAsExtended) {
  const float inf = std::numeric_limits<float>::infinity();
  const float largest = std::numeric_limits<float>::max();
  const float smallest = std::numeric_limits<float>::denorm_min();
  const struct {
    float a, b;
  } pairs[] = {
      {1.0f, 0x1p-24f},              // a tie: to even, 1
      {1.0f + 0x1p-23f, 0x1p-24f},   // a tie: to even, up
      {1.0f, 0x1p-24f + 0x1p-47f},   // a hair above the tie
      {1.0f, -0x1p-25f - 0x1p-48f},  // a hair below 1 - half a step
      {0x1p100f, 0x1p-100f},         // far apart
      {0x1p100f, -0x1p-100f},
      {largest, largest},   // overflow
      {largest, 0x1p103f},  // half a step above the largest
      {smallest, smallest},
      {smallest, -0x1p-126f},
      {1.0f - 0x1p-24f, 1.0f + 0x1p-23f},
      {-0.0f, 0.0f},
      {inf, -inf},
      {inf, 1.0f},
      {360.0f, -0x1p-30f},
      {-0x1p-30f, 360.0f},
  };
  auto check = [](float a, float b) {
    const float sum = float(static_cast<long double>(a) + b);
    const float product = float(static_cast<long double>(a) * b);
    EXPECT_EQ(std::bit_cast<uint32_t>(singleSum(a, b)), std::bit_cast<uint32_t>(sum))
        << a << " + " << b;
    EXPECT_EQ(std::bit_cast<uint32_t>(singleProduct(a, b)), std::bit_cast<uint32_t>(product))
        << a << " x " << b;
    const float quotient = float(static_cast<long double>(a) / b);
    EXPECT_EQ(std::bit_cast<uint32_t>(singleQuotient(a, b)), std::bit_cast<uint32_t>(quotient))
        << a << " / " << b;
  };
  for (const auto& p : pairs) {
    check(p.a, p.b);
    check(p.b, p.a);
  }
  uint64_t state = 1;
  for (int n = 0; n < 1 << 20; ++n) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    const float a = std::bit_cast<float>(uint32_t(state >> 32));
    // Every other b keeps the top bits of a's exponent (the two lie within
    // 2^32 of each other): sums that cancel or round in the last place, not
    // only far ones.
    const uint32_t bBits =
        n % 2 ? uint32_t(state) : (std::bit_cast<uint32_t>(a) ^ (uint32_t(state) & 0x8FFFFFFFu));
    const float b = std::bit_cast<float>(bBits);
    if (std::isnan(a) || std::isnan(b)) continue;
    check(a, b);
  }
}

// sum + a x b rounded to single from double against the same from extended
// precision where a second rounding could slip: products a hair either side
// of half a step of the single sum (from below, and from above with the sum
// one step higher), exactly on it, and offsets from it of every size down to
// below the extended precision; sums at the ends of the single range; then
// random bits, and sums, falloffs and weights as blobsLayer has them.
TEST(ExactShortcuts, SingleSumOfProductRoundsAsExtended) {
  auto check = [](float sum, float a, float b) {
    const float extended = float(sum + static_cast<long double>(a) * b);
    ASSERT_EQ(std::bit_cast<uint32_t>(singleSumOfProduct(sum, a, b)),
              std::bit_cast<uint32_t>(extended))
        << sum << " + " << a << " x " << b;
  };
  const float sums[] = {1.0f,
                        1.0f + 0x1p-23f,
                        1.5f,
                        165.0f,
                        0x1p24f,
                        -0x1p24f,
                        0x1p-100f,
                        0x1.8p100f,
                        0x1p-126f,
                        -0x1.000002p-126f,
                        std::numeric_limits<float>::max() / 2};
  for (float low : sums) {
    const float high = std::nextafter(low, std::numeric_limits<float>::infinity());
    const float half = float((double(high) - low) / 2);
    for (int j = 0; j < 24; ++j) {
      for (float b : {1.0f - std::ldexp(1.0f, -j), 1.0f + std::ldexp(1.0f, -j)}) {
        check(low, half, b);
        check(high, -half, b);
        for (int i = 0; i < 24; ++i) {
          const float a = half * (1.0f + std::ldexp(1.0f, -i));
          check(low, a, b);
          check(high, a, -b);
        }
      }
    }
  }
  uint64_t state = 3;
  auto next = [&state] {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return uint32_t(state >> 32);
  };
  for (int n = 0; n < 1 << 20; ++n) {
    const float sum = std::bit_cast<float>(next());
    const float a = std::bit_cast<float>(next());
    const float b = std::bit_cast<float>(next());
    if (!std::isnan(sum) && !std::isnan(a) && !std::isnan(b)) check(sum, a, b);
    const float blobSum = float(next() % 40000) * 0x1p-3f;
    const float falloff = float(int32_t(next() % 3000) - 500) * 0x1p-11f;
    const float weight = float(next() % 256) * 0.6f + 15.0f;
    check(blobSum, falloff, weight);
  }
}

// blobFalloff's double shortcut against the cubic written out: at every
// distance blobsLayer reaches on square and narrow layers (dx^2 + dy^2
// scaled by the layer's k), every single near the double root at d = 1, and
// random distances out to where the cubic runs to -10^10.
TEST(ExactShortcuts, BlobFalloffMatchesThePlainCubic) {
  auto check = [](float d) {
    ASSERT_EQ(std::bit_cast<uint32_t>(blobFalloff(d)), std::bit_cast<uint32_t>(plainBlobFalloff(d)))
        << "d = " << d;
  };
  const struct { int64_t width, height; } sizes[] = {{64, 64}, {256, 256}, {1024, 1024}, {8192, 2}};
  for (const auto& size : sizes) {
    const float k = float(1.0L / (static_cast<long double>(size.width * size.height) * 0.333333L));
    const int64_t reach =
        (size.width - 1) * (size.width - 1) + (size.height - 1) * (size.height - 1);
    const int64_t stride = std::max<int64_t>(1, reach >> 22);
    for (int64_t n = 0; n <= reach; n += stride) check(float(double(n) * k));
  }
  float below = 1.0f, above = 1.0f;
  for (int n = 0; n < 1 << 20; ++n) {
    check(below = std::nextafter(below, 0.0f));
    check(above = std::nextafter(above, 2.0f));
  }
  uint64_t state = 5;
  for (int n = 0; n < 1 << 20; ++n) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    check(float(state >> 40) * 0x1p-12f);  // 0 to 4096
    check(float(state >> 40) * 0x1p-22f);  // 0 to 4
  }
}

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

// The HSV round trip's double shortcuts against the plain extended
// formulas: every byte colour one way, and back with hues, saturations and
// values scaled as scaleLayerHSV scales them.
void plainRgbToHsv(float r, float g, float b, float& h, float& s, float& v) {
  const float max = std::max({r, g, b});
  const float min = std::min({r, g, b});
  v = max;
  s = max != 0 ? float((static_cast<long double>(max) - min) / max) : 0;
  if (s == 0) {
    h = -1;
    return;
  }
  const float d = float(static_cast<long double>(max) - min);
  const float rc = float(static_cast<long double>(max) - r);
  const float gc = float(static_cast<long double>(max) - g);
  const float bc = float(static_cast<long double>(max) - b);
  if (r == max) {
    h = float((static_cast<long double>(bc) - gc) / d);
  } else if (g == max) {
    h = float(2.0L + (static_cast<long double>(rc) - bc) / d);
  } else {
    h = float(4.0L + (static_cast<long double>(gc) - rc) / d);
  }
  h = float(static_cast<long double>(h) * 60.0L);
  while (h < 0) h = float(static_cast<long double>(h) + 360.0L);
}

void plainHsvToRgb(float h, float s, float v, float& r, float& g, float& b) {
  while (h < 0) h = h + 360.0f;
  while (h >= 360) h = h - 360.0f;
  if (s == 0) {
    r = g = b = v;
    return;
  }
  const float hs = float(static_cast<long double>(h) * 0.016666667L);
  const float i = std::trunc(hs);
  const float f = float(static_cast<long double>(hs) - i);
  const float p = float((1.0L - s) * v);
  const float q = float((1.0L - static_cast<long double>(s) * f) * v);
  const float t = float((1.0L - (1.0L - f) * s) * v);
  const float sectors[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
  const int sector = int(i) % 6;
  r = sectors[sector][0], g = sectors[sector][1], b = sectors[sector][2];
}

TEST(ExactShortcuts, HsvConversionsMatchThePlainExtendedFormulas) {
  int mismatches = 0;
  for (uint32_t colour = 0; colour < (1u << 24) && mismatches < 5; ++colour) {
    const float r = float(colour >> 16), g = float((colour >> 8) & 255), b = float(colour & 255);
    float h, s, v, h0, s0, v0;
    rgbToHsv(r, g, b, h, s, v);
    plainRgbToHsv(r, g, b, h0, s0, v0);
    if (h != h0 || s != s0 || v != v0) {
      ADD_FAILURE() << "rgbToHsv(" << r << ", " << g << ", " << b << ")";
      ++mismatches;
    }
    if ((colour & 0x3F3F3F) != 0x050505) continue;  // one colour in 2^18: back again
    for (const float factor : {0.5f, 1.1f, 1.7f, 2.3f}) {
      const float hue = float(static_cast<long double>(h) * factor);
      const float sat = std::clamp(float(static_cast<long double>(s) * factor), 0.0f, 1.0f);
      const float val = std::clamp(float(static_cast<long double>(v) * factor), 0.0f, 255.0f);
      float out[3], want[3];
      hsvToRgb(hue, sat, val, out[0], out[1], out[2]);
      plainHsvToRgb(hue, sat, val, want[0], want[1], want[2]);
      EXPECT_TRUE(out[0] == want[0] && out[1] == want[1] && out[2] == want[2])
          << "hsvToRgb(" << hue << ", " << sat << ", " << val << ")";
    }
  }
}

// hsvToRgb's t = (1 - (1 - f) s) v cancels where the hue lies just past a
// sector's start and the saturation is near 1: there the double's error is
// large beside the result. Hues at and beside every sector's start and end,
// saturations toward 1 and beyond the range, every byte value and the ends.
TEST(ExactShortcuts, HsvToRgbMatchesThePlainFormulaWhereItCancels) {
  std::vector<float> hues;
  for (int sector = 0; sector < 6; ++sector) {
    const float start = float(sector * 60);
    const float end = std::nextafter(float(sector * 60 + 60), 0.0f);
    for (float h : {start, std::nextafter(start, 360.0f), start + 1e-3f, start + 0.5f,
                    start + 30.0f, std::nextafter(end, 0.0f), end})
      hues.push_back(h);
  }
  // Hues just past 0, where f is tiny: 1 - f is not exact in double, and
  // with the saturations below 1 these three round the double product to
  // the wrong single for some byte values (v = 245, 180, 112).
  for (float h : {1e-30f, 0x1.4cp-21f, 0x1p-36f, 0x1.ep-36f}) hues.push_back(h);
  const float saturations[] = {1.0f,           std::nextafter(1.0f, 0.0f),
                               0x1.fffffp-1f,  0x1.ffffccp-1f,
                               0x1.ffffcep-1f, 1.0f - 0x1p-20f,
                               0.999f,         0.5f,
                               0x1p-24f,       1e-30f,
                               1.5f,           -0.5f};
  std::vector<float> values;
  for (int v = 0; v < 256; ++v) values.push_back(float(v));
  for (float v : {0.5f, 254.99998f, 1e-45f, 3.4e38f}) values.push_back(v);
  for (float h : hues) {
    for (float s : saturations) {
      for (float v : values) {
        float out[3], want[3];
        hsvToRgb(h, s, v, out[0], out[1], out[2]);
        plainHsvToRgb(h, s, v, want[0], want[1], want[2]);
        ASSERT_TRUE(out[0] == want[0] && out[1] == want[1] && out[2] == want[2])
            << "hsvToRgb(" << h << ", " << s << ", " << v << ")";
      }
    }
  }
}

// The weighted combiners over every pair of bytes (layer 0 holds x, layer 1
// holds y on a 256 x 256 store) against their plain extended formulas, with
// weights whose products lie far apart or cancel as well as the usual ones.
// 31 x 1082401 x 2^-25 is 1 - 2^-25, a tie of the single below 1: less
// 2^-60 the sum rounds down to a byte of 0, where the same sum rounded to
// double first would tie up to 1.
TEST(ExactShortcuts, WeightedCombinersMatchThePlainFormulasOnEveryBytePair) {
  const struct {
    float a, b;
  } weights[] = {
      {0.5f, 0.7f},       {1.3f, 0.9f},    {1.0f, -1.0f},  {0.1f, 1e-9f},
      {3e4f, -2.9999e4f}, {1e-30f, 1e30f}, {-0.75f, 2.5f}, {1082401 * 0x1p-25f, -0x1p-60f}};
  constexpr long double OneOver255 = 0.00392156862745L;
  ASSERT_TRUE(initLayers(256, 256));
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      uint8_t* a = pixelAt(0, x, y);
      uint8_t* b = pixelAt(1, x, y);
      a[0] = a[1] = a[2] = uint8_t(x);
      b[0] = b[1] = b[2] = uint8_t(y);
    }
  }
  for (const auto& w : weights) {
    SCOPED_TRACE(::testing::Message() << "weights " << w.a << ", " << w.b);
    const float k = float(static_cast<long double>(w.a) * w.b * OneOver255);
    const struct {
      const char* name;
      void (*op)(int32_t, int32_t, int32_t, float, float);
      uint8_t (*plain)(uint8_t a, uint8_t b, float wa, float wb, float k);
    } combiners[] = {
        {"add", addLayers,
         [](uint8_t a, uint8_t b, float wa, float wb, float) {
           return clampToByte(
               float(static_cast<long double>(a) * wa + static_cast<long double>(b) * wb));
         }},
        {"mul", mulLayers,
         [](uint8_t a, uint8_t b, float, float, float k) {
           return clampToByte(float(static_cast<long double>(int32_t(a) * b) * k));
         }},
        {"min", minCombineLayers,
         [](uint8_t a, uint8_t b, float wa, float wb, float) {
           return static_cast<long double>(b) * wb > static_cast<long double>(a) * wa ? a : b;
         }},
        {"max", maxCombineLayers,
         [](uint8_t a, uint8_t b, float wa, float wb, float) {
           return static_cast<long double>(b) * wb < static_cast<long double>(a) * wa ? a : b;
         }},
    };
    for (const auto& c : combiners) {
      c.op(0, 1, 4, w.a, w.b);
      for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
          ASSERT_EQ(pixelAt(4, x, y)[0], c.plain(uint8_t(x), uint8_t(y), w.a, w.b, k))
              << c.name << " of " << x << ", " << y;
        }
      }
    }
  }
  freeLayers();
}

// twirlLayer against its sample positions written out in extended
// precision, pixel by pixel: strengths and radii that make the angle's
// product chain round in its last places, at a square and a wide size.
TEST(ExactShortcuts, TwirlMatchesThePlainExtendedPositions) {
  const struct {
    float strength, radiusScale;
  } twirls[] = {{3.0f, 1.0f}, {-7.3f, 0.37f}, {0.001f, 2.0f}, {1234.5f, 0.01f}, {1e30f, 1e-3f}};
  const struct { int width, height; } sizes[] = {{64, 64}, {128, 32}};
  for (const auto& size : sizes) {
    ASSERT_TRUE(initLayers(size.width, size.height));
    const int32_t hw = size.width / 2, hh = size.height / 2;
    for (const auto& t : twirls) {
      SCOPED_TRACE(::testing::Message() << size.width << "x" << size.height << " strength "
                                        << t.strength << " radius " << t.radiusScale);
      for (std::size_t i = 0; i < layerBytes(); ++i) layerData(0)[i] = uint8_t(i * 37 + (i >> 7));
      std::vector<uint8_t> source(layerData(0), layerData(0) + layerBytes());
      twirlLayer(0, 4, t.strength, t.radiusScale);
      std::copy(source.begin(), source.end(), layerData(ScratchLayer));
      const long double diagonal = std::sqrt(2.0L * size.width * size.height);
      const float k = float(1.0L / (t.radiusScale * diagonal));
      for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.width; ++x) {
          const float dx = float(x - hw), dy = float(y - hh);
          const float r = fastSqrt(
              float(static_cast<long double>(dx) * dx + static_cast<long double>(dy) * dy));
          const float d = float(static_cast<long double>(hw) - r);
          Rgb want;
          if (d > 0) {
            const float angle = float(static_cast<long double>(t.strength) * d * d * k);
            const float c = float(std::cos(static_cast<long double>(angle)));
            const float s = float(std::sin(static_cast<long double>(angle)));
            const float sx =
                float(static_cast<long double>(dx) * c - static_cast<long double>(dy) * s + hw);
            const float sy =
                float(static_cast<long double>(dx) * s + static_cast<long double>(dy) * c + hh);
            want = sampleLayer(ScratchLayer, sx, sy);
          } else {
            const uint8_t* p = pixelAt(ScratchLayer, x, y);
            want = {p[0], p[1], p[2]};
          }
          const uint8_t* got = pixelAt(4, x, y);
          ASSERT_EQ((Rgb{got[0], got[1], got[2]}), want) << x << "," << y;
        }
      }
    }
    freeLayers();
  }
}

// a x c + b with c extended against the same rounded from its double
// evaluation: c chosen so that the exact value lies halfway between two
// singles, then moved by a few of c's last places either way (where c
// rounded to double lands across the halfway point), with a c and b of like
// size, far apart, and cancelling; then random terms.
TEST(ExactShortcuts, SingleOfExtendedTermRoundsAsExtended) {
  auto check = [](float a, long double c, float b) {
    const float extended = float(a * c + b);
    ASSERT_EQ(std::bit_cast<uint32_t>(singleOfExtendedTerm(a, c, double(c), b)),
              std::bit_cast<uint32_t>(extended))
        << a << " x " << double(c) << " + " << b;
  };
  uint64_t state = 7;
  auto next = [&state] {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return uint32_t(state >> 32);
  };
  for (int n = 0; n < 1 << 16; ++n) {
    const float a = float(next() % 100000 + 1) * 0x1p-10f * (n % 2 ? 1.0f : -1.0f);
    const float b = float(int32_t(next() % 8192) - 4096) * (n % 3 ? 1.0f : 0x1p-7f);
    // A result of either sign, near b or far from it, down to 2^-20.
    const float target =
        float(int32_t(next() % 200000) - 100000) * std::ldexp(1.0f, -int(next() % 21));
    const float above = std::nextafter(target, std::numeric_limits<float>::infinity());
    const long double halfway = (static_cast<long double>(target) + above) / 2;
    long double c = (halfway - b) / a;
    for (int step = 0; step < 4; ++step)
      c = std::nextafter(c, -std::numeric_limits<long double>::infinity());
    for (int step = 0; step < 8; ++step) {
      check(a, c, b);
      c = std::nextafter(c, std::numeric_limits<long double>::infinity());
    }
  }
  for (int n = 0; n < 1 << 20; ++n) {
    const float a = std::bit_cast<float>(next() & 0xBFFFFFFFu);  // below 2 in magnitude
    const long double c =
        std::ldexp(static_cast<long double>(next()) * next(), -64 + int(next() % 16));
    const float b = float(int32_t(next() % 20000) - 10000) * 0x1p-4f;
    check(a, c, b);
  }
}

// sinePlasma's byte, the low bits of Trunc((c + r) a) with c extended,
// against the same from its double evaluation: c chosen so that the exact
// value is a whole number, then moved by a few of c's last places either
// way (where c rounded to double lands across it), both signs, amplitudes
// from 0 to 256 (a = amplitude / 256); then random terms.
TEST(ExactShortcuts, WrappedByteOfScaledSumTruncatesAsExtended) {
  auto check = [](long double c, float r, float a) {
    ASSERT_EQ(wrappedByteOfScaledSum(c, double(c), r, a), wrapToByte((c + r) * a))
        << double(c) << " + " << r << " times " << a;
  };
  uint64_t state = 11;
  auto next = [&state] {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return uint32_t(state >> 32);
  };
  constexpr long double up = std::numeric_limits<long double>::infinity();
  for (int n = 0; n < 1 << 16; ++n) {
    const float a = float(next() % 65537) * 0x1p-16f * (n % 5 ? 1.0f : 200.0f);
    if (a == 0) continue;
    const float r = float(next() % 2032) * 0x1p-4f;  // 0 to 127
    const long double whole = int32_t(next() % 512) - 256;
    long double c = whole / a - r;
    for (int step = 0; step < 4; ++step) c = std::nextafter(c, -up);
    for (int step = 0; step < 8; ++step, c = std::nextafter(c, up)) check(c, r, a);
  }
  for (int n = 0; n < 1 << 20; ++n) {
    const long double c = (static_cast<long double>(next()) / 0x1p32L - 0.5L) * 127.0L;
    check(c, float(next() % 255), float(next() % 1024) * 0x1p-8f);
  }
}

// logPolLayer and sineDistort against their sample positions written out in
// extended precision, pixel by pixel, sampling the unchanged source: both
// add a per-column extended term to a single, and the sums cancel (radii
// beside the centre, columns whose sine takes the row back to 0).
TEST(ExactShortcuts, ColumnTermDistortionsMatchThePlainExtendedPositions) {
  using Extended = long double;
  struct Position {
    float x, y;
  };
  const struct {
    const char* name;
    void (*run)();
    Position (*plain)(int x, int y);
  } distortions[] = {
      {"logPolLayer", [] { logPolLayer(0, 4); },
       [](int x, int y) {
         const float b = float(2.0L * SinglePi / LayerHeight);
         const float angle = float(Extended(x) * b);
         const float radius = float(std::exp(Extended(y) * b));
         return Position{float(radius * std::cos(Extended(angle)) + float(LayerWidth / 2)),
                         float(radius * std::sin(Extended(angle)) + float(LayerHeight / 2))};
       }},
      {"sineDistort small", [] { sineDistort(0, 4, 0.05f, 3.5f, 0.07f, 2.25f); },
       [](int x, int y) {
         const float dx = float(std::sin(Extended(y) * 0.05f) * 3.5f);
         return Position{float(x + Extended(dx)), float(y + std::sin(Extended(x) * 0.07f) * 2.25f)};
       }},
      {"sineDistort large", [] { sineDistort(0, 4, 0.2f, 64.0f, 0.19f, 63.0f); },
       [](int x, int y) {
         const float dx = float(std::sin(Extended(y) * 0.2f) * 64.0f);
         return Position{float(x + Extended(dx)), float(y + std::sin(Extended(x) * 0.19f) * 63.0f)};
       }},
  };
  const struct { int width, height; } sizes[] = {{64, 64}, {128, 32}, {16, 256}};
  for (const auto& size : sizes) {
    ASSERT_TRUE(initLayers(size.width, size.height));
    for (std::size_t i = 0; i < layerBytes(); ++i) layerData(0)[i] = uint8_t(i * 37 + (i >> 7));
    for (const auto& d : distortions) {
      SCOPED_TRACE(::testing::Message() << d.name << " " << size.width << "x" << size.height);
      d.run();
      for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.width; ++x) {
          const Position p = d.plain(x, y);
          const Rgb want = sampleLayer(0, p.x, p.y);
          const uint8_t* got = pixelAt(4, x, y);
          ASSERT_EQ((Rgb{got[0], got[1], got[2]}), want) << x << "," << y;
        }
      }
    }
    freeLayers();
  }
}

}  // namespace
}  // namespace texgen
