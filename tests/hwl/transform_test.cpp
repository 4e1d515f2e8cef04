// Wavelet, quantisation, colour conversion and the final store: the numeric
// core, checked on values worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "hwl/hwl_decoder.h"
#include "hwl/hwl_encoder.h"

namespace {

// [SECTION] Smoothing

struct SmoothingCase {
  const char* name;
  double lows[6];
  double details[6];
  double expected[12];
};

// One column of six pairs in a 2 x 12 region whose second
// column is all 0 (so the horizontal pass only scales by k and every output
// is the vertical result times k: lo * k * k = lo / 2).
TEST(HwlInverseWavelet, ZeroDetailPairsBlendTowardsTheirNeighbours) {
  const SmoothingCase cases[] = {
      // pair 0 and pair 5 never blend; pair 1 keeps its upper (d(0) != 0) and
      // blends its lower (0.8*20 + 0.2*30 = 22); pair 2 blends both ways
      // (28, 32); pair 3 blends its upper (38) only, d(4) != 0.
      {"blend where both neighbours allow",
       {10, 20, 30, 40, 50, 60},
       {0.5, 0, 0, 0, 0.5, 0},
       {5.25, 4.75, 10, 11, 14, 16, 19, 20, 25.25, 24.75, 30, 30}},
      // d(3) != 0: pair 2's lower stays 30 k and pair 3 is plain synthesis.
      {"neighbour detail stops the blend",
       {10, 20, 30, 40, 50, 60},
       {0.5, 0, 0, 0.001, 0.5, 0},
       {5.25, 4.75, 10, 11, 14, 15, 20.0005, 19.9995, 25.25, 24.75, 30, 30}},
      // All details 0: every interior output blends, pair 4 (= hh - 2)
      // without looking at lo(6), which does not exist.
      {"all details zero",
       {10, 20, 30, 40, 50, 60},
       {0, 0, 0, 0, 0, 0},
       {5, 5, 9, 11, 14, 16, 19, 21, 24, 26, 30, 30}},
      // Next to an equal pair (40, 40) nothing blends towards the flat stretch:
      // pair 1's upper and pair 4's lower stay, as do both sides of the flat.
      {"flat stretch",
       {10, 20, 40, 40, 50, 60},
       {0, 0, 0, 0, 0, 0},
       {5, 5, 10, 12, 20, 20, 20, 20, 24, 25, 30, 30}},
  };
  for (const SmoothingCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> plane(2 * 12, 0.0), out(2 * 12, -1.0);
    for (int j = 0; j < 6; ++j) {
      plane[2 * j] = c.lows[j];
      plane[2 * (6 + j)] = c.details[j];
    }
    InverseWavelet(plane.data(), out.data(), 2, 12, 2, 12, 0);
    for (int y = 0; y < 12; ++y) {
      EXPECT_NEAR(out[2 * y], c.expected[y], 1e-9) << "row " << y;
      EXPECT_EQ(out[2 * y], out[2 * y + 1]) << "row " << y;
    }
  }
}

// Without zero details the synthesis is the exact inverse of the analysis (to
// rounding), at any level count, in a region of a wider plane whose other
// elements it must not touch.
TEST(HwlInverseWavelet, InvertsTheForwardTransform) {
  struct Region {
    int w, h, stride, rows, levels;
  };
  const Region regions[] = {{8, 8, 8, 8, 0},
                            {16, 8, 16, 8, 1},
                            {32, 32, 32, 32, 3},
                            {16, 16, 24, 20, 2},
                            {64, 32, 64, 32, 4}};
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> sample(0, 255);
  for (const Region& r : regions) {
    SCOPED_TRACE(testing::Message()
                 << r.w << "x" << r.h << " stride " << r.stride << " L " << r.levels);
    std::vector<double> original(size_t(r.stride) * r.rows);
    for (double& v : original) v = sample(rng);
    std::vector<double> plane = original;
    ForwardWavelet(plane.data(), plane.data(), r.w, r.h, r.stride, r.rows, r.levels);
    std::vector<double> back(plane.size(), -7.0);
    InverseWavelet(plane.data(), back.data(), r.w, r.h, r.stride, r.rows, r.levels);
    for (int y = 0; y < r.rows; ++y) {
      for (int x = 0; x < r.stride; ++x) {
        const size_t n = size_t(y) * r.stride + x;
        if (x < r.w && y < r.h)
          ASSERT_NEAR(back[n], original[n], 1e-9) << x << "," << y;
        else
          ASSERT_EQ(back[n], -7.0) << "outside the region " << x << "," << y;
      }
    }
  }
}

// The forward transform's layout: a constant picture has only an LL band, a
// picture that alternates along x has only horizontal detail at pass 0.
TEST(HwlForwardWavelet, BandsLandWhereTheFormatSays) {
  const int w = 8, h = 8;
  std::vector<double> flat(64, 100.0);
  ForwardWavelet(flat.data(), flat.data(), w, h, w, h, 1);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      EXPECT_NEAR(flat[y * w + x], (x < 2 && y < 2) ? 400.0 : 0.0, 1e-9) << x << "," << y;

  std::vector<double> stripes(64);
  for (int n = 0; n < 64; ++n) stripes[n] = (n % 2) ? 0.0 : 10.0;
  ForwardWavelet(stripes.data(), stripes.data(), w, h, w, h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      EXPECT_NEAR(stripes[y * w + x], (y < 4) ? 10.0 : 0.0, 1e-9) << x << "," << y;
}

// [SECTION] Quantisation

// 8 x 8, L = 1, every integer 1 and each band's scale a different power of
// two: the coefficients show which band each position belongs to.
TEST(HwlDequantise, EachPositionTakesItsBandsScale) {
  const int w = 8, h = 8;
  std::vector<int32_t> ones(64, 1);
  const HwlTable table = {0.5, 0.25, 0.125};  // pass 0: 2, pass 1: 4, LL: 8
  std::vector<double> c(64, -1.0);
  DequantisePlane(ones.data(), c.data(), w, h, 1, table);
  const int expected[8][8] = {{8, 8, 4, 4, 2, 2, 2, 2}, {8, 8, 4, 4, 2, 2, 2, 2},
                              {4, 4, 4, 4, 2, 2, 2, 2}, {4, 4, 4, 4, 2, 2, 2, 2},
                              {2, 2, 2, 2, 2, 2, 2, 2}, {2, 2, 2, 2, 2, 2, 2, 2},
                              {2, 2, 2, 2, 2, 2, 2, 2}, {2, 2, 2, 2, 2, 2, 2, 2}};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) EXPECT_EQ(c[y * w + x], expected[y][x]) << x << "," << y;

  // A scale of 0 zeroes its band whatever the integers say.
  const HwlTable zeroPass1 = {0.5, 0.0, 0.125};
  std::vector<int32_t> big(64, 1000);
  DequantisePlane(big.data(), c.data(), w, h, 1, zeroPass1);
  EXPECT_EQ(c[0 * w + 2], 0.0);
  EXPECT_EQ(c[3 * w + 3], 0.0);
  EXPECT_EQ(c[0 * w + 0], 8000.0);
  EXPECT_EQ(c[7 * w + 7], 2000.0);

  // An integer wider than a byte (never in a file, possible through this
  // call) needs the extended product: q x f rounded once, not the double
  // product of q and f.
  const int32_t wide[4] = {399950065, 0, 0, 0};
  const HwlTable wideScale = {1, 736.705078125};
  double out[4];
  DequantisePlane(wide, out, 2, 2, 0, wideScale);
  EXPECT_EQ(out[0], 542890.33274742635);
  EXPECT_NE(out[0], wide[0] * static_cast<double>(1.0L / wideScale[1]));
}

// One band of 3 coefficients scaled by s = (2^b - 1) / m: the extremes land
// on +-(2^b - 1), halves round to even, an all-zero band gets scale 0.
TEST(HwlQuantise, ScalesEachBandToItsLargestMagnitude) {
  // 2 x 2, L = 0: LL is position 0, the detail band positions 1, 2, 3.
  struct Case {
    int bits;
    double detail[3];
    double scale;
    int32_t ints[3];
  };
  const Case cases[] = {
      {3, {7, -0.5, 1.5}, 1.0, {7, 0, 2}},               // s = 7 / 7: 0.5 -> 0, 1.5 -> 2
      {3, {-7, 2.5, -3.5}, 1.0, {-7, 2, -4}},            // 2.5 -> 2, -3.5 -> -4
      {8, {-0.5, 0.25, 0.125}, 510.0, {-255, 128, 64}},  // 63.75 -> 64
      {1, {0.0, 0.0, 0.0}, 0.0, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    const double coefficients[4] = {50, c.detail[0], c.detail[1], c.detail[2]};
    int32_t ints[4] = {9, 9, 9, 9};
    double table[2] = {-1, -1};
    QuantisePlane(coefficients, ints, 2, 2, 0, c.bits, table);
    EXPECT_EQ(table[0], c.scale);
    EXPECT_EQ(table[1], ((1 << c.bits) - 1) / 50.0);
    EXPECT_EQ(ints[0], (1 << c.bits) - 1);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ints[i + 1], c.ints[i]) << i;
  }
}

// A 4 x 4 ramp (x + 2y), one pass, 2 bits. Its details are -1 and -2 give
// or take an ulp, so c x s lands a hair beside -1.5 and -3: which integer it
// rounds to depends on whether s is the extended quotient 3 / m or that
// quotient rounded to a double. The integers use the extended one; the table
// stores the double.
TEST(HwlQuantise, ProductsUseTheExtendedScale) {
  double plane[16];
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) plane[y * 4 + x] = x + 2 * y;
  ForwardWavelet(plane, plane, 4, 4, 4, 4, 0);
  int32_t ints[16];
  double table[2];
  QuantisePlane(plane, ints, 4, 4, 0, 2, table);
  const int32_t expected[16] = {1, 1, -2, -2, 2, 3, -2, -2, -3, -3, 0, 0, -3, -3, 0, 0};
  EXPECT_EQ(std::vector<int32_t>(ints, ints + 16), std::vector<int32_t>(expected, expected + 16));
  EXPECT_EQ(table[0], 1.4999999999999996);
  EXPECT_EQ(table[1], 0.19999999999999996);
  // The fixture tells the two readings apart: the stored double scale puts
  // some detail on the other integer.
  int moved = 0;
  for (int n : {2, 3, 6, 7, 8, 9, 12, 13})
    moved += std::nearbyint(static_cast<long double>(plane[n]) * table[0]) != ints[n];
  EXPECT_GT(moved, 0);
}

TEST(HwlQuantise, SmallCoefficientsZeroedOutsideTheLowPassOnly) {
  // 4 x 4, L = 0: LL is the top-left 2 x 2.
  std::vector<double> plane = {0.5, -1, 3,   -2,    //
                               1,   2,  0.5, 0,     //
                               -1,  9,  1,   -1.5,  //
                               0,   0,  2,   0.25};
  std::vector<double> expected = {0.5, -1, 3, -2,    //
                                  1,   2,  0, 0,     //
                                  0,   9,  0, -1.5,  //
                                  0,   0,  2, 0};
  EXPECT_EQ(ZeroSmallCoefficients(plane.data(), 1.0, 4, 4, 0), 4);
  EXPECT_EQ(plane, expected);
  const std::vector<int32_t> ints = {0, 1, 0, -3, 0, 0};
  EXPECT_EQ(CountZeros(ints.data(), 3, 2), 4);
}

// [SECTION] Colour and store

TEST(HwlStore, RoundsToNearestEvenAndClamps) {
  const struct {
    double in;
    uint8_t out;
  } cases[] = {{254.5, 254}, {253.5, 254},    {0.5, 0},       {1.5, 2}, {-3, 0},
               {300, 255},   {254.9999, 255}, {255, 255},     {0, 0},   {1e-300, 0},
               {NAN, 0},     {-INFINITY, 0},  {INFINITY, 255}};
  for (const auto& c : cases) EXPECT_EQ(StoreSample(c.in), c.out) << c.in;

  const double r[2] = {10, 300}, g[2] = {20.5, -1}, b[2] = {30.4, 128};
  uint8_t pixels[8];
  std::memset(pixels, 0xEE, sizeof pixels);
  StoreBgr(r, g, b, pixels, 2, 1);
  const uint8_t expected[8] = {30, 20, 10, 0, 128, 0, 255, 0};
  EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + 8), std::vector<uint8_t>(expected, expected + 8));
}

// Encoder and decoder colour constants invert each other to within 0.002 of
// a level; swapped planes or constants would be off by tens.
TEST(HwlColour, YuvRoundTripWithoutQuantisation) {
  const int w = 4, h = 4, n = 16;
  std::vector<double> r(n), g(n), b(n), y(n), u(n), v(n), r2(n), g2(n), b2(n);
  for (int i = 0; i < n; ++i) {
    r[i] = 15.0 * i;
    g[i] = 255 - 13.0 * i;
    b[i] = (i * 97) % 256;
  }
  RgbToYuvPlanes(r.data(), g.data(), b.data(), y.data(), u.data(), v.data(), w, h, w, h, 0);
  YuvToRgbPlanes(y.data(), u.data(), v.data(), r2.data(), g2.data(), b2.data(), w, h, w, h, 0);
  for (int i = 0; i < n; ++i) {
    EXPECT_NEAR(r2[i], r[i], 2e-3) << i;
    EXPECT_NEAR(g2[i], g[i], 2e-3) << i;
    EXPECT_NEAR(b2[i], b[i], 2e-3) << i;
  }
}

}  // namespace
