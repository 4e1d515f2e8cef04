// The shared numeric helpers and the generator's random numbers.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include "tests/support/texgen_fixture.h"
#include "texgen/texgen.h"

namespace texgen {
namespace {

// Later generator tests depend on these exact draws from state 1. For instance, 346, 32552 and
// 10851 give the first plasma grid points and the first blob's centre, so any change to the step
// shows here first.
TEST(NextRandom, FromStateOneGivesTheKnownSequence) {
  RandomState = 1;
  for (int32_t expected : {346, 32552, 10851, 22876, 43333}) EXPECT_EQ(nextRandom(), expected);
}

// Zero is a fixed point of the step: the draw is 0 and the state stays 0.
TEST(NextRandom, StateZeroStaysZero) {
  RandomState = 0;
  EXPECT_EQ(nextRandom(), 0);
  EXPECT_EQ(RandomState, 0u);
}

// The expected roots are those of the integer iteration, not floor(sqrt(n)). 63 gives 8 although
// its true root is below 8, while 48 gives 7 and 8 gives 3. A change to the loop's stopping rule
// moves these cases.
TEST(IntSqrt, FollowsTheIterationNotTheTrueRoot) {
  const struct {
    uint32_t n, root;
  } cases[] = {{0, 0}, {1, 1}, {8, 3}, {9, 3}, {48, 7}, {63, 8}, {32768, 181}, {65536, 256}};
  for (const auto& c : cases) EXPECT_EQ(intSqrt(c.n), c.root) << c.n;
}

// 0xFFFFFFFF is the largest uint32. The test only requires that the call returns and that the root
// is one of the two integers next to the true root.
TEST(IntSqrt, LargestInputFinishes) {
  const uint32_t root = intSqrt(0xFFFFFFFFu);
  EXPECT_TRUE(root == 65535u || root == 65536u) << root;
}

// The expected values are exact on even powers of two and on 0.25. They are not the true root
// elsewhere: 2 gives 1.5, and 0 gives 1.5 x 2^-64 rather than 0. The particle generator's corner
// pixel relies on fastSqrt(2) = 1.5.
TEST(FastSqrt, HalvesTheExponentBits) {
  const struct {
    float x, root;
  } cases[] = {
      {1.0f, 1.0f}, {4.0f, 2.0f}, {16.0f, 4.0f}, {2.0f, 1.5f}, {0.0f, std::ldexp(1.5f, -64)},
      {0.25f, 0.5f}};
  // EXPECT_EQ compares floats exactly, so any change in the bit manipulation fails here.
  for (const auto& c : cases) EXPECT_EQ(fastSqrt(c.x), c.root) << c.x;
}

// clampToByte saturates to 0..255, while wrapToByte keeps the low byte: -10 gives 246 and 300
// gives 44. NaN gives 0 in both. 1e30, far outside the int range, wraps to 0.
TEST(ByteConversions, ClampWrapAndTruncate) {
  const long double nan = std::numeric_limits<long double>::quiet_NaN();
  const struct {
    long double v;
    int clamped, wrapped;
  } cases[] = {{-10.0L, 0, 246},    {-0.5L, 0, 0},      {0.9L, 0, 0},
               {254.99L, 254, 254}, {255.0L, 255, 255}, {255.5L, 255, 255},
               {300.0L, 255, 44},   {nan, 0, 0},        {1e30L, 255, 0}};
  // -0.5 and 0.9 both give 0 in both forms, which means truncation toward zero rather than floor
  // or rounding.
  for (const auto& c : cases) {
    EXPECT_EQ(clampToByte(c.v), c.clamped) << double(c.v);
    EXPECT_EQ(wrapToByte(c.v), c.wrapped) << double(c.v);
  }
}

// Values truncate toward zero, and 2147483647 is still exact. Anything outside the int32 range, on
// either side, gives INT32_MIN, and so does NaN.
TEST(ByteConversions, TruncToInt32TowardZeroAndOutOfRange) {
  EXPECT_EQ(truncToInt32(-2.7L), -2);
  EXPECT_EQ(truncToInt32(2.7L), 2);
  EXPECT_EQ(truncToInt32(2147483647.0L), INT32_MAX);
  EXPECT_EQ(truncToInt32(2147483648.0L), INT32_MIN);
  EXPECT_EQ(truncToInt32(-1e20L), INT32_MIN);
  EXPECT_EQ(truncToInt32(std::numeric_limits<long double>::quiet_NaN()), INT32_MIN);
}

// At fractions of 0 and 1 the result is exactly a corner. Fraction 1 in x selects the right-hand
// corners, and fraction 1 in y selects the lower ones.
TEST(CosineInterpolate, CornersMiddleAndMirror) {
  const Rgb c00{0, 10, 255}, c10{100, 20, 255}, c01{200, 30, 0}, c11{255, 40, 0};
  EXPECT_EQ(cosineInterpolate(c00, c10, c01, c11, 0, 0), c00);
  EXPECT_EQ(cosineInterpolate(c00, c10, c01, c11, 1, 0), c10);
  EXPECT_EQ(cosineInterpolate(c00, c10, c01, c11, 0, 1), c01);
  EXPECT_EQ(cosineInterpolate(c00, c10, c01, c11, 1, 1), c11);
  // All weights 0.25: (0+100+200+255)/4 = 138.75, (10+20+30+40)/4 = 25, 127.5.
  EXPECT_EQ(cosineInterpolate(c00, c10, c01, c11, 0.5f, 0.5f), (Rgb{138, 25, 127}));
  // The cosine is even: negative fractions weigh like positive ones.
  EXPECT_EQ(cosineInterpolate(c00, c10, c01, c11, -0.3f, -0.7f),
            cosineInterpolate(c00, c10, c01, c11, 0.3f, 0.7f));
  // This is cosineBlend applied to the two cosineWeights, which lets the later test check the
  // weight and the blend separately.
  EXPECT_EQ(cosineInterpolate(c00, c10, c01, c11, 0.3f, 0.7f),
            cosineBlend(c00, c10, c01, c11, cosineWeight(0.3f), cosineWeight(0.7f)));
}

TEST(CosineInterpolate, QuarterWeightsAreRoundedToSingle) {
  // wx = (1 - cos(0.25 * pi)) / 2 = 0.146446609..., rounded to single; the
  // byte is Trunc(255 * (1 - wx)) taken from single weights.
  const float wx = float((1.0L - std::cos(0.25L * 3.14159274L)) * 0.5L);
  const float ux = float(1.0L - wx);
  const Rgb c = cosineInterpolate({255, 0, 0}, {0, 255, 0}, {0, 0, 0}, {0, 0, 0}, 0.25f, 0);
  EXPECT_EQ(c.r, uint8_t(255.0L * ux));
  EXPECT_EQ(c.g, uint8_t(255.0L * wx));
  // The literal bytes pin the result even if the reference formula above and the code drifted
  // together.
  EXPECT_EQ(c.r, 217);
  EXPECT_EQ(c.g, 37);
}

// This only gives the sampleLayer tests their own fixture name; the 16 x 16 store comes from
// LayerTest's SetUp.
class SampleLayerTest : public LayerTest {};

// cosineWeight and cosineBlend answer in double and fall back to the
// extended formulas only near a rounding point. Over a dense sweep of
// fractions, tiny ones, and blends of random bytes (flat ones among them,
// whose sums land next to an integer) they match the formulas bit for bit.
TEST(CosineInterpolate, DoubleShortcutsMatchTheExtendedFormulas) {
  // The reference weight widens the fraction to long double, multiplies by SinglePi, takes the
  // extended cosine and rounds once to float.
  auto weight = [](float f) {
    return float((1.0L - std::cos(static_cast<long double>(f) * SinglePi)) * 0.5L);
  };
  std::vector<float> fractions;
  // The list holds 2^18 + 1 evenly spaced fractions from 0 to 1 inclusive, then powers of two down
  // to 2^-149 (the smallest subnormal float), then the float just below 1.
  for (uint32_t n = 0; n <= (1u << 18); ++n) fractions.push_back(float(n) * 0x1p-18f);
  for (int e = 1; e < 150; ++e) fractions.push_back(std::ldexp(1.0f, -e));
  fractions.push_back(std::nextafter(1.0f, 0.0f));
  // Comparing bit patterns also requires the sign of a zero result to agree.
  for (float f : fractions)
    ASSERT_EQ(std::bit_cast<uint32_t>(cosineWeight(f)), std::bit_cast<uint32_t>(weight(f))) << f;

  // The reference blend multiplies the single-precision weights in float, then sums the four
  // products in long double and wraps the sum to a byte.
  auto blend = [](uint8_t a, uint8_t b, uint8_t c, uint8_t d, float wx, float wy) {
    const float ux = float(1.0L - wx), uy = float(1.0L - wy);
    return wrapToByte(
        static_cast<long double>(a) * (ux * uy) + static_cast<long double>(b) * (wx * uy) +
        static_cast<long double>(c) * (ux * wy) + static_cast<long double>(d) * (wx * wy));
  };
  uint32_t state = 12345;
  // A local linear congruential generator keeps the sweep independent of RandomState. Its output
  // drops the low 8 bits of the state.
  auto next = [&state] { return (state = state * 1664525u + 1013904223u) >> 8; };
  for (int n = 0; n < 200000; ++n) {
    // Every third case uses one byte at all four corners. The weights sum to about 1, so the total
    // lands next to the integer a, where truncation depends on the last bit.
    const bool flat = n % 3 == 0;
    const uint8_t a = uint8_t(next());
    const uint8_t b = flat ? a : uint8_t(next()), c = flat ? a : uint8_t(next()),
                  d = flat ? a : uint8_t(next());
    // Fractions lie on a 1/1024 grid and go through cosineWeight itself, so the blend sees the
    // weights the code produces.
    const float wx = cosineWeight(float(next() & 1023) / 1024),
                wy = cosineWeight(float(next() & 1023) / 1024);
    const Rgb got = cosineBlend({a, 0, 0}, {b, 0, 0}, {c, 0, 0}, {d, 0, 0}, wx, wy);
    ASSERT_EQ(got.r, blend(a, b, c, d, wx, wy)) << n;
  }
}

// Columns 0 and 15 get distinct colours in every row, so a sample between them shows which columns
// the wrap blends.
TEST_F(SampleLayerTest, IntegerCoordinatesReadThePixelAndTheEdgeWraps) {
  for (int y = 0; y < 16; ++y) {
    Put(0, 15, y, {200, 0, 40});
    Put(0, 0, y, {100, 50, 0});
  }
  Put(0, 3, 5, {1, 2, 3});
  EXPECT_EQ(sampleLayer(0, 3, 5), (Rgb{1, 2, 3}));
  // x = 15.5 lies halfway from column 15 to column 0 after wrapping: (200+100)/2 = 150, (0+50)/2 =
  // 25 and (40+0)/2 = 20.
  EXPECT_EQ(sampleLayer(0, 15.5f, 2), (Rgb{150, 25, 20}));
  // Negative coordinates truncate toward zero and wrap: -0.5 -> cell 0.
  EXPECT_EQ(sampleLayer(0, -1.0f, 2), (Rgb{200, 0, 40}));
  // 16 wraps to column 0.
  EXPECT_EQ(sampleLayer(0, 16.0f, 2), (Rgb{100, 50, 0}));
  // Far out of range or NaN still reads inside the layer.
  sampleLayer(0, 3e9f, -3e9f);
  sampleLayer(0, std::numeric_limits<float>::quiet_NaN(), 0);
}

// Greys get hue -1 and saturation 0, and v is the largest channel on the 0..255 scale. Orange's
// hue is 128/255 rounded to single and then multiplied by 60.
TEST(Hsv, PrimariesAndGreys) {
  const struct {
    float r, g, b, h, s, v;
  } cases[] = {{255, 0, 0, 0, 1, 255},
               {0, 255, 0, 120, 1, 255},
               {0, 0, 255, 240, 1, 255},
               {255, 0, 255, 300, 1, 255},
               {128, 128, 128, -1, 0, 128},
               {0, 0, 0, -1, 0, 0},
               {255, 128, 0, float(float(128.0L / 255) * 60.0L), 1, 255}};
  for (const auto& c : cases) {
    float h, s, v;
    rgbToHsv(c.r, c.g, c.b, h, s, v);
    EXPECT_EQ(h, c.h) << c.r << "," << c.g << "," << c.b;
    EXPECT_EQ(s, c.s);
    EXPECT_EQ(v, c.v);
    // A grey's hue of -1 is no colour hue, so the round trip back to RGB is checked only for
    // saturated colours.
    if (c.s == 0) continue;
    float r, g, b;
    hsvToRgb(h, s, v, r, g, b);
    EXPECT_NEAR(r, c.r, 1e-3) << h;
    EXPECT_NEAR(g, c.g, 1e-3) << h;
    EXPECT_NEAR(b, c.b, 1e-3) << h;
  }
}

// Hue -60 gives the same magenta as 300, 960 gives blue (as 240 does), and 360 gives red (as 0
// does). With saturation 0 every channel is v whatever the hue.
TEST(Hsv, HueWrapsAndNoSaturationIsGrey) {
  const struct {
    float h, s, v, r, g, b;
  } cases[] = {{-60, 1, 255, 255, 0, 255},
               {960, 1, 255, 0, 0, 255},
               {360, 1, 255, 255, 0, 0},
               {77, 0, 90, 90, 90, 90},
               {1e30f, 0.5f, 100, -1, -1, -1}};
  for (const auto& c : cases) {
    float r, g, b;
    hsvToRgb(c.h, c.s, c.v, r, g, b);
    if (c.r < 0) {  // a hue beyond any loop: finishes, stays in range
      for (float x : {r, g, b}) EXPECT_TRUE(x >= 0 && x <= c.v) << x;
      continue;
    }
    EXPECT_EQ(r, c.r) << c.h;
    EXPECT_EQ(g, c.g) << c.h;
    EXPECT_EQ(b, c.b) << c.h;
  }
}

// The hue wrapped by repeated steps of 360 in single precision, as it was
// done before the remainder; from 2^26 up the steps never finish, and the
// remainder came first there already. Non-finite hues were left alone.
float SteppedHue(float h) {
  if (!std::isfinite(h)) return h;
  if (std::fabs(h) >= 67108864.0f) h = std::fmod(h, 360.0f);
  while (h < 0) h = h + 360.0f;
  while (h >= 360) h = h - 360.0f;
  return h;
}

// hsvToRgb on the raw hue must give the same channels, bit for bit, as hsvToRgb on the stepped
// hue. The hues include signed zeros, tiny and subnormal values, values on both sides of 2^26, the
// float extremes, infinities and NaN, each at two saturations.
TEST(Hsv, HueRemainderGivesTheColoursOfTheSteppedWrap) {
  const float kHues[] = {0.0f,
                         -0.0f,
                         359.99997f,
                         360.0f,
                         -360.0f,
                         720.0f,
                         -720.0f,
                         -1e-30f,
                         1e-30f,
                         -1e-45f,
                         -0.5f,
                         -359.99997f,
                         123456.79f,
                         -123456.79f,
                         5e7f,
                         -5e7f,
                         67108856.0f,  // the last step below 2^26
                         -67108856.0f,
                         67108864.0f,  // 2^26
                         94371840.0f,  // 360 x 2^18
                         -94371840.0f,
                         1e30f,
                         -1e30f,
                         std::numeric_limits<float>::max(),
                         std::numeric_limits<float>::lowest(),
                         std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(),
                         std::numeric_limits<float>::quiet_NaN()};
  for (const float hue : kHues) {
    for (const float s : {1.0f, 0.75f}) {
      float r, g, b, wantR, wantG, wantB;
      hsvToRgb(hue, s, 200, r, g, b);
      hsvToRgb(SteppedHue(hue), s, 200, wantR, wantG, wantB);
      // Comparing bit patterns treats identical NaN results as equal and tells -0 from 0, which
      // float equality would not.
      EXPECT_EQ(std::bit_cast<uint32_t>(r), std::bit_cast<uint32_t>(wantR)) << hue << " " << s;
      EXPECT_EQ(std::bit_cast<uint32_t>(g), std::bit_cast<uint32_t>(wantG)) << hue << " " << s;
      EXPECT_EQ(std::bit_cast<uint32_t>(b), std::bit_cast<uint32_t>(wantB)) << hue << " " << s;
    }
  }
}

}  // namespace
}  // namespace texgen
