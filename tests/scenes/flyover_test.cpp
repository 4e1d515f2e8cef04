// The terrain flyover: flares scattered by the setup, the circling camera,
// the culled textured pass, the wireframe pass and the crossed flare quads.
#include "tests/support/scene_world.h"

namespace {

using FlyoverTest = SceneWorld;

// Seeding with kSeed before FlyoverSetup and again before the loop means the loop's draws match
// the setup's draws only if the setup draws x, y and z per flare, in index order from 1 to 200.
// The bounds 1.0 and 6.9 come from y / 10 + 1 at y = 0 and at y = 59.
TEST_F(FlyoverTest, SetupScattersTwoHundredFlaresInOrder) {
  SeedRandom(kSeed);
  FlyoverSetup();
  SeedRandom(kSeed);
  for (int i = 1; i <= 200; ++i) {
    const float* v = ParticlesA->Items[i].Slots;
    const int x = RandomInt(3000), y = RandomInt(60), z = RandomInt(3000);
    // The expected value is divided in long double and then narrowed to float, so ASSERT_EQ can
    // compare exactly. For example, x = 1234 gives 12.34.
    ASSERT_EQ(v[0], static_cast<float>(x / 100.0L)) << "flare " << i;
    ASSERT_EQ(v[1], static_cast<float>(y / 10.0L + 1)) << "flare " << i;
    ASSERT_EQ(v[2], static_cast<float>(z / 100.0L)) << "flare " << i;
    EXPECT_GE(v[1], 1.0f);
    EXPECT_LE(v[1], 6.9f);
  }
  // A zero X slot on item 201 shows that the setup writes nothing past flare 200.
  EXPECT_EQ(ParticlesA->Items[201].Slots[0], 0.0f) << "only particles 1..200 are flares";
}

// One frame: the time, the bass level placed in Spectrum[5], and the picture number. The picture
// number selects the bound texture as kPicture01 + picture - 1.
struct FlyoverCase {
  int32_t ms;
  float bass;   // flare half-size 0.1 + bass
  int picture;  // CurrentPicture
};

class FlyoverRenderTest : public SceneWorld, public ::testing::WithParamInterface<FlyoverCase> {};

TEST_P(FlyoverRenderTest, CirclesAndDrawsTerrainTwiceThenFlares) {
  const FlyoverCase& c = GetParam();
  // Fixed positions for the first and last flare let the quads of particles 1 and 200 be checked
  // without depending on the random setup.
  const float flares[2][3] = {{1.5f, 2.0f, 29.99f}, {0.0f, 6.9f, 12.25f}};  // particles 1, 200
  for (int k = 0; k < 3; ++k) {
    ParticlesA->Items[1].Slots[k] = flares[0][k];
    ParticlesA->Items[200].Slots[k] = flares[1][k];
  }
  CurrentMs = c.ms;
  Spectrum[5] = c.bass;
  CurrentPicture = c.picture;
  FlyoverRender();

  // The eye circles the point (14.5, 14.5) at radius 14 and height 6, moving one radian per 10000
  // ms. At 0 ms it sits at (14.5, 6, 28.5).
  const double t = c.ms;
  const double eyeX = 14.5 + 14 * std::sin(t / 10000), eyeZ = 14.5 + 14 * std::cos(t / 10000);
  EXPECT_NEAR(MainCamera->Eye[0], eyeX, 1e-5);
  EXPECT_EQ(MainCamera->Eye[1], 6.0f);
  EXPECT_NEAR(MainCamera->Eye[2], eyeZ, 1e-5);
  // The terrain list is drawn twice: first textured and culled at alpha 0.5, then in line mode at
  // alpha 0.2. Fill mode is restored before the flares switch to additive blending. Picture 3
  // binds kPicture01 + 2.
  ExpectCallsAt(RecordingGl::Log(), 0,
                {{"glMatrixMode", {GL_PROJECTION}},
                 {"glLoadIdentity", {}},
                 {"gluPerspective", {45, 4.0 / 3.0, 0.1, 100}},
                 {"gluLookAt", {eyeX, 6, eyeZ, 15, 0, 15, 0, 1, 0}},
                 {"glMatrixMode", {GL_MODELVIEW}},
                 {"glLoadIdentity", {}},
                 {"glLoadIdentity", {}},
                 {"glBlendFunc", {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}},
                 {"glEnable", {GL_CULL_FACE}},
                 {"glColor4f", {1, 1, 1, 0.5}},
                 {"glEnable", {GL_TEXTURE_2D}},
                 {"glBindTexture", {GL_TEXTURE_2D, kPicture01 + c.picture - 1.0}},
                 {"glCallList", {kTerrainList}},
                 {"glDisable", {GL_TEXTURE_2D}},
                 {"glDisable", {GL_CULL_FACE}},
                 {"glPolygonMode", {GL_FRONT_AND_BACK, GL_LINE}},
                 {"glColor4f", {1, 1, 1, 0.2}},
                 {"glCallList", {kTerrainList}},
                 {"glPolygonMode", {GL_FRONT_AND_BACK, GL_FILL}},
                 {"glBlendFunc", {GL_SRC_ALPHA, GL_ONE}},
                 {"glLoadIdentity", {}},
                 {"glEnable", {GL_TEXTURE_2D}},
                 {"glBindTexture", {GL_TEXTURE_2D, kFlare}},
                 {"glColor4f", {1, 1, 1, 1}},
                 {"glBegin", {GL_QUADS}}},
                1e-5);

  // 200 flares of two quads in one block; the additive blend stays.
  const size_t begin = IndexOf("glBegin");
  // Each flare sends 16 calls, a texture coordinate and a vertex for each of 8 corners. So glEnd
  // falls at begin + 1 + 3200.
  EXPECT_EQ(IndexOf("glEnd"), begin + 1 + 200 * 16);
  // Exactly one call follows glEnd, and it is the glDisable checked next. No blend function is set
  // after the flares.
  EXPECT_EQ(RecordingGl::Log().size(), IndexOf("glEnd") + 2);
  EXPECT_EQ(RecordingGl::Log().back().name, "glDisable");
  // Half-size example: bass 0.25 gives s = 0.35, so flare 1's first quad spans x from 1.15 to
  // 1.85.
  const double s = 0.1 + c.bass;
  // Particle 200's block starts 199 blocks after particle 1's, because the flares are sent in
  // index order.
  const size_t starts[2] = {begin + 1, begin + 1 + 199 * 16};
  for (int k = 0; k < 2; ++k) {
    const double x = flares[k][0], y = flares[k][1], z = flares[k][2];
    // The first quad lies in the XY plane and the second in the YZ plane. Both are centred on the
    // flare and use the same texture-coordinate order, so they cross.
    ExpectCallsAt(RecordingGl::Log(), starts[k],
                  {{"glTexCoord2f", {0, 1}},
                   {"glVertex3f", {x - s, y - s, z}},
                   {"glTexCoord2f", {1, 1}},
                   {"glVertex3f", {x + s, y - s, z}},
                   {"glTexCoord2f", {1, 0}},
                   {"glVertex3f", {x + s, y + s, z}},
                   {"glTexCoord2f", {0, 0}},
                   {"glVertex3f", {x - s, y + s, z}},
                   {"glTexCoord2f", {0, 1}},
                   {"glVertex3f", {x, y - s, z - s}},
                   {"glTexCoord2f", {1, 1}},
                   {"glVertex3f", {x, y - s, z + s}},
                   {"glTexCoord2f", {1, 0}},
                   {"glVertex3f", {x, y + s, z + s}},
                   {"glTexCoord2f", {0, 0}},
                   {"glVertex3f", {x, y + s, z - s}}});
  }
}

// The frames cover 0 ms, the start of the circle, together with bass from 0 to 1 and each of
// pictures 1 to 3.
INSTANTIATE_TEST_SUITE_P(Frames, FlyoverRenderTest,
                         ::testing::Values(FlyoverCase{47408, 0.0f, 1},
                                           // second instance: the circle goes on
                                           FlyoverCase{108230, 1.0f, 3}, FlyoverCase{0, 0.25f, 2}));

}  // namespace
