/*
 * Checks the swarm scene: its setup scatters 400 particles from the seeded generator, and its
 * render draws each one as a triangle in four passes (wireframe, centre line strip, picture,
 * flare) whose offsets and alphas follow the bass bin Spectrum[5]. The tests read the recorded log
 * back as primitives and state calls, so geometry is checked without replaying the render. The
 * picture band and the angles are checked as functions of CurrentMs alone.
 */
#include <cmath>

#include "tests/support/scene_world.h"

namespace {

class Swarm : public SceneWorld {
 protected:
  // Particle 1 as a hand-made triangle; the rest stay as the setup left them.
  static void FixtureTriangle() {
    // Call this after SwarmSetup, which would overwrite it: the centre goes in slots 0..2 and the
    // half-extents in slots 3..5.
    float* slots = ParticlesA->Items[1].Slots;
    const float values[6] = {1, 2, 3, 0.25f, 0.5f, 0.125f};
    for (int k = 0; k < 6; ++k) slots[k] = values[k];
  }
};

TEST_F(Swarm, SetupScattersANewCloudInDrawOrder) {
  CurrentMs = 25016;
  SwarmSetup();

  EXPECT_EQ(SceneOffset[0], 0);
  EXPECT_EQ(SceneOffset[1], 0);
  EXPECT_EQ(SceneOffset[2], -4);
  for (double angle : SceneAngles) EXPECT_DOUBLE_EQ(angle, 25016 / 400.0);

  // Per particle: three centre draws from 0..799, then three extents from 0..99.
  SeedRandom(kSeed);
  // The world seeded kSeed just before, so reseeding replays the setup's draws. Centres span
  // -4..3.99 and extents -0.5..0.49, so an extent can be negative.
  for (int i = 1; i <= 400; ++i) {
    const float* slots = ParticlesA->Items[i].Slots;
    for (int k = 0; k < 3; ++k) {
      ASSERT_EQ(slots[k], static_cast<float>(RandomInt(800) / 100.0 - 4)) << i << " slot " << k;
    }
    for (int k = 3; k < 6; ++k) {
      ASSERT_EQ(slots[k], static_cast<float>(RandomInt(100) / 100.0 - 0.5)) << i << " slot " << k;
    }
  }
  EXPECT_EQ(ParticlesA->Items[401].Slots[0], 0) << "only 400 particles are scattered";
}

TEST_F(Swarm, FourPassesInOrder) {
  SwarmSetup();
  FixtureTriangle();
  CurrentMs = 4321;
  Spectrum[5] = 0.75f;
  SceneAngles[0] = 10, SceneAngles[1] = 20, SceneAngles[2] = 30;
  RecordingGl::Clear();
  SwarmRender();

  const std::vector<std::string> expected = {
      CallText("glLoadIdentity", {}),
      CallText("glBlendFunc", {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}),
      CallText("glTranslatef", {0, 0, -4}),
      CallText("glRotatef", {10, 1, 0, 0}),
      CallText("glRotatef", {20, 0, 1, 0}),
      CallText("glRotatef", {30, 0, 0, 1}),
      CallText("glPolygonMode", {GL_FRONT_AND_BACK, GL_LINE}),
      CallText("glBegin", {GL_TRIANGLES}),
      CallText("glEnd", {}),
      CallText("glPolygonMode", {GL_FRONT_AND_BACK, GL_FILL}),
      CallText("glBegin", {GL_LINE_STRIP}),
      CallText("glEnd", {}),
      CallText("glColor4f", {1, 1, 1, 1}),
      CallText("glEnable", {GL_TEXTURE_2D}),
      CallText("glBindTexture", {GL_TEXTURE_2D, kPicture02}),
      CallText("glBegin", {GL_TRIANGLES}),
      CallText("glEnd", {}),
      CallText("glBindTexture", {GL_TEXTURE_2D, kFlare}),
      CallText("glBlendFunc", {GL_SRC_ALPHA, GL_ONE}),
      CallText("glBegin", {GL_TRIANGLES}),
      CallText("glEnd", {}),
      CallText("glDisable", {GL_TEXTURE_2D}),
  };
  EXPECT_EQ(StateCalls(), expected);

  const auto passes = Primitives();
  ASSERT_EQ(passes.size(), 4u);
  // Passes 1 and 3 take the bass value b as their alpha, so silence hides them.
  const double alphas[4] = {0.5, 0.75, 1, 0.75};  // wireframe, line (b), picture, flare (b)
  const size_t counts[4] = {1200, 400, 1200, 1200};
  for (int p = 0; p < 4; ++p) {
    SCOPED_TRACE(p);
    ASSERT_EQ(passes[p].vertices.size(), counts[p]);
    for (const Vertex& v : passes[p].vertices) ASSERT_FLOAT_EQ(v.a, alphas[p]);
  }
  // Particle 1: centre (1, 2, 3), half-extent (0.25, 0.5, 0.125), b = 0.75.
  for (int p : {0, 2, 3}) {
    const auto& v = passes[p].vertices;
    // The corners are (cx - ex, cy - ey), (cx + ex, cy - ey) and (cx + ex, cy + ey). z takes the
    // bass too: cz + ez + b = 3.875 for the first and third corners, and cz - ez - b = 2.125 for
    // the second.
    ExpectVertex(v[0], 0.75, 1.5, 3.875);
    ExpectVertex(v[1], 1.25, 1.5, 2.125);
    ExpectVertex(v[2], 1.25, 2.5, 3.875);
  }
  // The centre line's vertex is the centre lifted by b in z: 3 + 0.75.
  ExpectVertex(passes[1].vertices[0], 1, 2, 3.75);
  // The flare's coordinates follow the time alone, the same for every triangle.
  const double t = 4321;
  const double flare[3][2] = {{std::sin((t - 1000) / 400), std::sin(t / 700)},
                              {std::sin(t / 300), std::sin(t / 400)},
                              {std::sin(t / 700), std::sin((t - 1000) / 400)}};
  // Steps of 397 land on k = 0, 397, 794 and 1191, whose k % 3 is 0, 1, 2 and 0, so all three
  // corners are checked, each on a different triangle.
  for (size_t k = 0; k < 1200; k += 397) {
    ExpectTexCoord(passes[3].vertices[k], flare[k % 3][0], flare[k % 3][1]);
  }
}

TEST_F(Swarm, PictureBandStepsEachWholeSecond) {
  struct Case {
    int32_t ms;
    double s;  // band of V1 and V2; V3 is one step less
  };
  // The band is whole seconds × 0.156: 999 ms gives 0, 1000 gives 0.156 and 25016 gives 25 × 0.156
  // = 3.9. The third corner's t is one step lower, so it is -0.156 at 999 ms.
  const Case cases[] = {{999, 0}, {1000, 0.156}, {1999, 0.156}, {25016, 25 * 0.156}};
  SwarmSetup();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ms);
    CurrentMs = c.ms;
    RecordingGl::Clear();
    SwarmRender();
    const auto passes = Primitives();
    ASSERT_EQ(passes.size(), 4u);
    for (int p : {0, 2}) {  // wireframe and picture passes
      const auto& v = passes[p].vertices;
      ExpectTexCoord(v[0], 0, c.s);
      ExpectTexCoord(v[1], 1, c.s);
      ExpectTexCoord(v[2], 1, c.s - 0.156);
      // Vertex 1199 is the third corner of the last triangle, so every triangle uses the same
      // band.
      ExpectTexCoord(v[1199], 1, c.s - 0.156);
    }
  }
}

TEST_F(Swarm, SilenceLeavesTrianglesAsTheirExtentsShapeThem) {
  SwarmSetup();
  FixtureTriangle();
  Spectrum[5] = 0;
  SwarmRender();
  const auto passes = Primitives();
  ASSERT_EQ(passes.size(), 4u);
  // With b = 0 the z is only cz ± ez, giving 3.125 and 2.875.
  ExpectVertex(passes[2].vertices[0], 0.75, 1.5, 3.125);
  ExpectVertex(passes[2].vertices[1], 1.25, 1.5, 2.875);
  EXPECT_EQ(passes[1].vertices[0].a, 0);  // the centre line is invisible
  EXPECT_EQ(passes[3].vertices[0].a, 0);  // and the flare adds nothing
}

TEST_F(Swarm, AnglesFollowTheTimeAlone) {
  struct Case {
    int32_t ms;
    float bass;
    double x, yz;
  };
  // x = ms / 50 and y, z = ms / 100; the bass of the last case changes nothing.
  const Case cases[] = {{0, 0, 0, 0}, {1000, 0, 20, 10}, {54175, 1, 1083.5, 541.75}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ms);
    CurrentMs = c.ms;
    Spectrum[5] = c.bass;
    UpdateSceneAngles();
    EXPECT_DOUBLE_EQ(SceneAngles[0], c.x);
    EXPECT_DOUBLE_EQ(SceneAngles[1], c.yz);
    EXPECT_DOUBLE_EQ(SceneAngles[2], c.yz);
  }
}

}  // namespace
