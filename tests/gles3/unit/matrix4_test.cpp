// The transforms and GLU maths of the layer, checked on points whose images
// are known by geometry rather than by repeating the formulas.
#include "platform/gles3/matrix4.h"

#include <gtest/gtest.h>

namespace {

struct PointCase {
  const char* name;
  Matrix4 matrix;
  float in[3];
  float out[4];  // clip or eye coordinates, w included
};

void PrintTo(const PointCase& c, std::ostream* os) {
  *os << c.name;
}

class MatrixPointTest : public testing::TestWithParam<PointCase> {};

TEST_P(MatrixPointTest, MapsThePointWhereGeometrySaysItGoes) {
  const PointCase& c = GetParam();
  const auto out = Transform(c.matrix, c.in[0], c.in[1], c.in[2]);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(out[i], c.out[i], 1e-5) << "component " << i;
}

const double kEyeOnZ[3] = {0, 0, 5}, kEyeOnX[3] = {1, 0, 0}, kOrigin[3] = {0, 0, 0};
const double kUp[3] = {0, 1, 0}, kTiltedUp[3] = {0, 1, 1};

INSTANTIATE_TEST_SUITE_P(
    Table, MatrixPointTest,
    testing::Values(
        PointCase{"translate", TranslationMatrix(1, -2, 3), {1, 1, 1}, {2, -1, 4, 1}},
        PointCase{"scale", ScaleMatrix(2, 3, -1), {1, 1, 1}, {2, 3, -1, 1}},
        PointCase{"rotate_z_quarter", RotationMatrix(90, 0, 0, 1), {1, 0, 0}, {0, 1, 0, 1}},
        // The axis is normalised: a long axis turns as far as a unit one.
        PointCase{"rotate_long_x_axis", RotationMatrix(90, 5, 0, 0), {0, 1, 0}, {0, 0, 1, 1}},
        PointCase{"rotate_zero_axis", RotationMatrix(45, 0, 0, 0), {1, 2, 3}, {1, 2, 3, 1}},
        // Translate then rotate: the point turns first, then moves.
        PointCase{"translate_after_rotate",
                  Multiply(TranslationMatrix(10, 0, 0), RotationMatrix(90, 0, 0, 1)),
                  {1, 0, 0},
                  {10, 1, 0, 1}},
        // The show's screen space: 640 x 480, y down, z from -100 to 100.
        PointCase{"ortho_top_left",
                  OrthoMatrix(0, 640, 480, 0, -100, 100),
                  {0, 0, -99},
                  {-1, 1, 0.99f, 1}},
        PointCase{"ortho_bottom_right",
                  OrthoMatrix(0, 640, 480, 0, -100, 100),
                  {640, 480, 0},
                  {1, -1, 0, 1}},
        // 90 degrees, aspect 2, depth 1..3: the near plane's corner is the
        // clip corner, the far plane's centre lies at depth 1.
        PointCase{
            "perspective_near_corner", PerspectiveMatrix(90, 2, 1, 3), {2, 1, -1}, {1, 1, -1, 1}},
        PointCase{
            "perspective_far_centre", PerspectiveMatrix(90, 2, 1, 3), {0, 0, -3}, {0, 0, 3, 3}},
        PointCase{
            "perspective_degenerate", PerspectiveMatrix(45, 1, 2, 2), {1, 2, 3}, {1, 2, 3, 1}},
        // Looking down -z from (0, 0, 5): the origin is 5 ahead.
        PointCase{"look_along_z", LookAtMatrix(kEyeOnZ, kOrigin, kUp), {0, 0, 0}, {0, 0, -5, 1}},
        // Looking down -x from (1, 0, 0) with y up: +z lies to the left.
        PointCase{
            "look_along_x_left", LookAtMatrix(kEyeOnX, kOrigin, kUp), {0, 0, 1}, {-1, 0, -1, 1}},
        // An up vector that leans forward is straightened: y stays up.
        PointCase{"look_tilted_up",
                  LookAtMatrix(kEyeOnZ, kOrigin, kTiltedUp),
                  {0, 1, 0},
                  {0, 1, -5, 1}}));

TEST(MatrixStack, PushCopiesTheTopAndPopBringsItBack) {
  MatrixStack stack;
  stack.Top() = TranslationMatrix(1, 2, 3);
  stack.Push();
  EXPECT_EQ(stack.Top(), TranslationMatrix(1, 2, 3));
  stack.Top() = ScaleMatrix(2, 2, 2);
  stack.Pop();
  EXPECT_EQ(stack.Top(), TranslationMatrix(1, 2, 3));
  EXPECT_EQ(stack.Size(), 1u);
}

TEST(MatrixStack, IgnoresPopsOfTheLastEntryAndPushesPastItsDepth) {
  MatrixStack stack;
  stack.Top() = ScaleMatrix(3, 3, 3);
  stack.Pop();
  EXPECT_EQ(stack.Size(), 1u);
  EXPECT_EQ(stack.Top(), ScaleMatrix(3, 3, 3));
  for (size_t i = 0; i < MatrixStack::kDepth + 5; ++i) stack.Push();
  EXPECT_EQ(stack.Size(), MatrixStack::kDepth);
  EXPECT_EQ(stack.Top(), ScaleMatrix(3, 3, 3));
}

}  // namespace
