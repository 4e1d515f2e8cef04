#include "engine/camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "engine/gl.h"
#include "tests/engine/engine_fixture.h"

namespace {

using CameraTest = EngineTest;

// The whole projection load for one eye, center and up (as floats widened).
std::vector<ExpectedCall> ViewCalls(std::vector<float> lookAt) {
  std::vector<double> widened(lookAt.begin(), lookAt.end());
  return {{"glMatrixMode", {GL_PROJECTION}},
          {"glLoadIdentity", {}},
          {"gluPerspective", {45.0, 4.0 / 3.0, 0.1, 100.0}},
          {"gluLookAt", widened},
          {"glMatrixMode", {GL_MODELVIEW}},
          {"glLoadIdentity", {}}};
}

TEST_F(CameraTest, CreateLoadsProjectionThenLookAtOnTheProjectionMatrix) {
  Camera* camera = Camera::Create(1.5f, 2, 3, 0.1f, 0, -1, 0, 1, 0);
  ExpectCalls(RecordingGl::Log(), ViewCalls({1.5f, 2, 3, 0.1f, 0, -1, 0, 1, 0}));
  camera->Free();
}

TEST_F(CameraTest, SetChangesNoGlStateUntilApply) {
  Camera* camera = Camera::Create(0, 0, 0, 0, 0, -1, 0, 1, 0);
  RecordingGl::Clear();
  camera->Set(4, 5, 6, 7, 8, 9, 0, 0, 1);
  EXPECT_TRUE(RecordingGl::Log().empty());
  EXPECT_EQ(camera->Eye[2], 6.0f);
  EXPECT_EQ(camera->Center[0], 7.0f);
  EXPECT_EQ(camera->Up[2], 1.0f);

  camera->Apply();
  ExpectCalls(RecordingGl::Log(), ViewCalls({4, 5, 6, 7, 8, 9, 0, 0, 1}));
  camera->Free();
}

TEST_F(CameraTest, FreeResetsToTheNeutralView) {
  Camera* camera = Camera::Create(9, 9, 9, 1, 2, 3, 1, 0, 0);
  RecordingGl::Clear();
  camera->Free();
  ExpectCalls(RecordingGl::Log(), ViewCalls({0, 0, 0, 0, 0, -1, 0, 1, 0}));
}

TEST(DegToRadTest, ConvertsDegreesToRadians) {
  struct Case {
    double degrees, radians;
  };
  const Case cases[] = {{0, 0},
                        {180, std::numbers::pi},
                        {90, std::numbers::pi / 2},
                        {-45, -std::numbers::pi / 4},
                        {360, 2 * std::numbers::pi}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(DegToRad(c.degrees), c.radians) << c.degrees;
  EXPECT_EQ(DegToRad(180), std::numbers::pi);
}

// degrees x pi / 180 to about 106 bits: pi as the sum of two doubles, the
// product and the quotient in quad precision.
__float128 NearlyExactRadians(double degrees) {
  const __float128 pi = static_cast<__float128>(0x1.921fb54442d18p+1) + 0x1.1a62633145c07p-53;
  return degrees * pi / 180;
}

// The extended product and quotient are within 2^-62 of the exact value, so
// wherever the exact value is not close to a midpoint between two doubles,
// their one rounding to double gives the correctly rounded result. A product
// and quotient in double alone is 1 ulp off for a good share of inputs; the
// search below finds those among quarter degrees and random angles.
TEST(DegToRadTest, RoundsOnceFromExtendedPrecision) {
  std::vector<double> inputs;
  for (int quarter = -1440; quarter <= 1440; ++quarter) inputs.push_back(quarter / 4.0);
  std::mt19937_64 random(2024);
  for (int i = 0; i < 5000; ++i) {
    inputs.push_back(std::ldexp(static_cast<double>(random() >> 11), -53) * 2000 - 1000);
  }

  int checked = 0;
  int doubleOnlyIsOff = 0;
  std::vector<double> off;
  for (double degrees : inputs) {
    const __float128 exact = NearlyExactRadians(degrees);
    const double rounded = static_cast<double>(exact);
    // Where the exact value lies between the result and its neighbour on that
    // side: 0 .. 0.5.
    const double neighbour = std::nextafter(rounded, exact > rounded ? INFINITY : -INFINITY);
    const double position = static_cast<double>((exact - rounded) / (neighbour - rounded));
    if (0.5 - position < 1.0 / 256) continue;  // too close to a midpoint to call
    ++checked;
    if (degrees * std::numbers::pi / 180 != rounded) ++doubleOnlyIsOff;
    if (DegToRad(degrees) != rounded) off.push_back(degrees);
  }
  EXPECT_TRUE(off.empty()) << off.size() << " of " << checked
                           << " results not the correctly rounded one, from " << std::hexfloat
                           << off.front() << " degrees on";
  EXPECT_GT(checked, static_cast<int>(inputs.size()) * 9 / 10);
  // The sample must hold the inputs that tell the two precisions apart.
  EXPECT_GT(doubleOnlyIsOff, checked / 10) << "of " << checked;
}

}  // namespace
