#include "scenes/blob_mesh.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "tests/support/scene_world.h"

namespace {

struct VecCase {
  const char* what;
  Vec3 a, b;
  Vec3 expected;
};

void ExpectVec(Vec3 actual, Vec3 expected) {
  EXPECT_FLOAT_EQ(actual.x, expected.x);
  EXPECT_FLOAT_EQ(actual.y, expected.y);
  EXPECT_FLOAT_EQ(actual.z, expected.z);
}

TEST(VecOps, SubtractCrossAndNormalize) {
  const VecCase subtract[] = {
      {"components", {1, 2, 3}, {0.5f, -2, 4}, {0.5f, 4, -1}},
      {"self", {7, -1, 0.25f}, {7, -1, 0.25f}, {0, 0, 0}},
  };
  for (const VecCase& c : subtract) {
    SCOPED_TRACE(c.what);
    ExpectVec(VecSub(c.a, c.b), c.expected);
  }
  const VecCase cross[] = {
      {"x cross y is z", {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {"y cross x is -z", {0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
      {"general", {1, 2, 3}, {4, 5, 6}, {-3, 6, -3}},
      {"parallel", {1, 2, 3}, {2, 4, 6}, {0, 0, 0}},
  };
  for (const VecCase& c : cross) {
    SCOPED_TRACE(c.what);
    ExpectVec(VecCross(c.a, c.b), c.expected);
  }
  EXPECT_FLOAT_EQ(VecLength({3, 4, 12}), 13);
  ExpectVec(VecNormalize({3, 0, -4}), {0.6f, 0, -0.8f});
  // A collapsed neighbourhood keeps its zero normal instead of turning to NaN.
  const Vec3 zero = VecNormalize({0, 0, 0});
  EXPECT_EQ(zero.x, 0);
  EXPECT_EQ(zero.y, 0);
  EXPECT_EQ(zero.z, 0);
}

// Points whose values follow by hand at T = 0, where every wave phase is 0.
TEST(BlobPoint, ShapeAtTimeZero) {
  CurrentMs = 0;
  const double r = 0.4f;  // the radius is a single-precision constant
  // u = w = 0: all four cosines are 1, m = 7/3 (rounded to single).
  {
    const Vec3 p = BlobPoint(0, 0);
    EXPECT_EQ(p.x, static_cast<float>(r * static_cast<float>(7.0 / 3.0)));
    EXPECT_EQ(p.y, 0);
    EXPECT_EQ(p.z, 0);
  }
  // u = 0.25: cos(pi) + cos(1.5 pi) + 1 + 1 + 3 = 4, so m = 4/3; the ring
  // point sits on the y axis at 0.4 m.
  {
    const Vec3 p = BlobPoint(0.25f, 0);
    EXPECT_NEAR(p.x, 0, 1e-7);
    EXPECT_FLOAT_EQ(p.y, static_cast<float>(r * static_cast<float>(4.0 / 3.0)));
    EXPECT_NEAR(p.z, 0, 1e-7);
  }
  // w = 0.25: m = 4/3 as well, but z takes no modulation: it is the plain
  // sphere's 0.4 while x collapses.
  {
    const Vec3 p = BlobPoint(0, 0.25f);
    EXPECT_NEAR(p.x, 0, 1e-7);
    EXPECT_EQ(p.y, 0);
    EXPECT_FLOAT_EQ(p.z, 0.4f);
  }
}

TEST(BlobPoint, WavesTravelWithTime) {
  // T = CurrentMs / 2000 = 1 at 2000 ms: the phases are 6.5, 7.5, 8.5, 9.5.
  CurrentMs = 2000;
  const float m =
      static_cast<float>((std::cos(6.5) + std::cos(7.5) + std::cos(8.5) + std::cos(9.5) + 3) / 3);
  const Vec3 p = BlobPoint(0, 0);
  EXPECT_FLOAT_EQ(p.x, static_cast<float>(0.4f * static_cast<double>(m)));
  EXPECT_EQ(p.z, 0);
  CurrentMs = 0;
  EXPECT_NE(BlobPoint(0, 0).x, p.x);
}

TEST(UpdateBlob, FillsTheExtraRingBeforeTheNormals) {
  // Stale values everywhere: a normal computed before its ring is filled
  // would come out NaN.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (auto& row : BlobPoints) {
    for (Vec3& p : row) p = {nan, nan, nan};
  }
  CurrentMs = 0;
  UpdateBlob();

  ExpectVec(BlobPointAt(-1, 21), BlobPoint(-0.05f, 1.05f));
  ExpectVec(BlobPointAt(21, -1), BlobPoint(1.05f, -0.05f));
  ExpectVec(BlobPointAt(7, 13), BlobPoint(0.35f, 0.65f));
  for (int i = 0; i <= 20; ++i) {
    for (int j = 0; j <= 20; ++j) {
      const float length = VecLength(BlobNormals[i][j]);
      ASSERT_FALSE(std::isnan(length)) << i << "," << j;
      EXPECT_TRUE(std::fabs(length - 1) < 1e-5 || length == 0) << i << "," << j;
    }
  }
  // At u = w = 0 the blob bulges straight out along x: the normal is the x axis.
  EXPECT_NEAR(std::fabs(BlobNormals[0][0].x), 1, 1e-5);
}

class BlobDrawing : public SceneWorld {};

TEST_F(BlobDrawing, MeshIsTwentyQuadStripsOverTheGrid) {
  CurrentMs = 4321;
  UpdateBlob();
  DrawBlobMesh();
  const auto strips = Primitives();
  ASSERT_EQ(strips.size(), 20u);
  for (int i = 0; i < 20; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(strips[i].mode, static_cast<GLenum>(GL_QUAD_STRIP));
    ASSERT_EQ(strips[i].vertices.size(), 42u);
    for (int j = 0; j <= 20; ++j) {
      for (int side = 0; side < 2; ++side) {
        const Vertex& v = strips[i].vertices[2 * j + side];
        const Vec3& p = BlobPointAt(i + side, j);
        const Vec3& n = BlobNormals[i + side][j];
        ASSERT_EQ(v.x, p.x);
        ASSERT_EQ(v.y, p.y);
        ASSERT_EQ(v.z, p.z);
        ASSERT_EQ(v.nx, n.x);
        ASSERT_EQ(v.nz, n.z);
        ASSERT_FLOAT_EQ(v.s, (i + side) / 20.0);
        ASSERT_FLOAT_EQ(v.t, j / 20.0);
      }
    }
  }
}

TEST_F(BlobDrawing, PicturePassThenAdditiveFlareWithGeneratedCoordinates) {
  CurrentPicture = 3;
  UpdateBlob();
  gl.Color4f(0.2f, 0.3f, 0.4f, 0.5f);  // overridden: the blob sets white first
  RecordingGl::Clear();
  DrawBlob();

  std::vector<std::string> expected = {
      CallText("glColor4f", {1, 1, 1, 1}),
      CallText("glBindTexture", {GL_TEXTURE_2D, kPicture03}),
  };
  for (int k = 0; k < 20; ++k) {
    expected.push_back(CallText("glBegin", {GL_QUAD_STRIP}));
    expected.push_back(CallText("glEnd", {}));
  }
  for (const auto& text :
       {CallText("glEnable", {GL_TEXTURE_GEN_S}), CallText("glEnable", {GL_TEXTURE_GEN_T}),
        CallText("glBlendFunc", {GL_SRC_ALPHA, GL_ONE}), CallText("glColor4f", {1, 1, 1, 1}),
        CallText("glBindTexture", {GL_TEXTURE_2D, kFlare})}) {
    expected.push_back(text);
  }
  for (int k = 0; k < 20; ++k) {
    expected.push_back(CallText("glBegin", {GL_QUAD_STRIP}));
    expected.push_back(CallText("glEnd", {}));
  }
  expected.push_back(CallText("glDisable", {GL_TEXTURE_GEN_S}));
  expected.push_back(CallText("glDisable", {GL_TEXTURE_GEN_T}));
  EXPECT_EQ(StateCalls(), expected);
  // The generation mode and planes stay GL's defaults: never set.
  EXPECT_TRUE(RecordingGl::Calls("glTexGeni").empty());
}

}  // namespace
