#include "engine/camera.h"

#include <gtest/gtest.h>

#include <numbers>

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

}  // namespace
