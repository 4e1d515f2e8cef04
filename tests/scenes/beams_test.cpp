/*
 * Tests the beams scene against the recording GL log. SetUp fixes the clock at 94749 ms, runs
 * BeamsSetup and then clears the log, so each test sees only the calls it causes. The first test
 * checks the render before its glow pass: the rotations, which build on one another, and the
 * fourteen depth-tested beam quads. The second test runs BeamsAfterSwap over four frames with
 * changing bass. It checks that the light volume takes last frame's LightDirection while the
 * camera follows the clock at once.
 */
#include <cmath>

#include "tests/support/scene_world.h"

namespace {

class Beams : public SceneWorld {
 protected:
  void SetUp() override {
    SceneWorld::SetUp();
    CurrentMs = 94749;
    BeamsSetup();
    // Clearing after setup keeps BeamsSetup's own GL calls out of every test's log.
    RecordingGl::Clear();
  }
};

TEST_F(Beams, FourteenOpaqueBeamsTurnedInAccumulatedSteps) {
  BeamsRender();
  const auto& calls = RecordingGl::Log();

  // Only one reset, at the start: every turn adds to the last. The glow
  // pass at the end starts with the screen copy.
  const size_t glow = FindCall("glCopyTexSubImage2D");
  // FindCall returns the log size when a call is absent, so this asserts that the glow pass was
  // recorded before the loop scans up to it.
  ASSERT_LT(glow, calls.size());
  std::vector<std::string> turns;
  size_t resets = 0;
  for (size_t i = 0; i < glow; ++i) {
    if (calls[i].name == "glRotatef") turns.push_back(calls[i].ToString());
    // A glPushMatrix would scope the turns rather than let them accumulate, so it counts as a
    // reset too; the single one allowed is the glLoadIdentity at call 0.
    if (calls[i].name == "glLoadIdentity" || calls[i].name == "glPushMatrix") ++resets;
  }
  EXPECT_EQ(resets, 1u);
  EXPECT_EQ(calls[0].name, "glLoadIdentity");
  EXPECT_EQ(calls[1].ToString(), CallText("glBlendFunc", {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}));
  const std::string x45 = CallText("glRotatef", {45, 1, 0, 0});
  // The turns are eight 45-degree turns about x, then a quarter turn about z, then seven more
  // about x; each one compounds on the last.
  std::vector<std::string> expectedTurns(8, x45);
  expectedTurns.push_back(CallText("glRotatef", {90, 0, 0, 1}));
  for (int k = 0; k < 7; ++k) expectedTurns.push_back(x45);
  EXPECT_EQ(turns, expectedTurns);

  // Beam quads are the blocks drawn with depth testing on.
  std::vector<Primitive> beams;
  for (const Primitive& p : Primitives()) {
    if (p.begin >= 2 && calls[p.begin - 1].ToString() == CallText("glEnable", {GL_DEPTH_TEST})) {
      beams.push_back(p);
    }
  }
  ASSERT_EQ(beams.size(), 14u);
  const double corners[4][5] = {
      {1, 1, -1, -1, 2.3}, {0, 1, 1, -1, 2.3}, {0, 0.1, 1, 1, 2.3}, {1, 0.1, -1, 1, 2.3}};
  for (size_t k = 0; k < beams.size(); ++k) {
    SCOPED_TRACE(k);
    const Primitive& beam = beams[k];
    EXPECT_EQ(calls[beam.begin - 2].ToString(), CallText("glDisable", {GL_BLEND}));
    size_t end = beam.begin;
    while (calls[end].name != "glEnd") ++end;
    EXPECT_EQ(calls[end + 1].ToString(), CallText("glDisable", {GL_DEPTH_TEST}));
    EXPECT_EQ(calls[end + 2].ToString(), CallText("glEnable", {GL_BLEND}));
    ASSERT_EQ(beam.vertices.size(), 4u);
    // Amber first; then whatever colour the light volume's drawing left,
    // which is its own.
    const double amber[4] = {0.3, 0.2, 0.05, 1};
    const double volume[4] = {0.6, 0.3, 0.0, 1};
    // Beams 0 to 7 are amber and the last six carry the volume's (0.6, 0.3, 0).
    const double* colour = k < 8 ? amber : volume;
    for (int c = 0; c < 4; ++c) {
      const Vertex& v = beam.vertices[c];
      ExpectTexCoord(v, corners[c][0], corners[c][1]);
      ExpectVertex(v, corners[c][2], corners[c][3], corners[c][4]);
      EXPECT_FLOAT_EQ(v.r, colour[0]);
      EXPECT_FLOAT_EQ(v.g, colour[1]);
      EXPECT_FLOAT_EQ(v.b, colour[2]);
      EXPECT_FLOAT_EQ(v.a, colour[3]);
    }
  }
}

TEST_F(Beams, TheVolumeTakesTheDirectionOfTheFrameBefore) {
  struct Frame {
    int32_t ms;
    float bass;
  };
  // Two loud frames, then two silent ones, so the last check sees a volume built from a zero-bass
  // direction.
  const Frame frames[] = {{94800, 1.0f}, {95300, 0.5f}, {95900, 0.0f}, {96400, 0.0f}};
  // This is the direction the volume should hold on this frame. After each frame it takes that
  // frame's LightDirection x and y, while z stays at 0.8.
  double previous[3] = {0.02, 0.1, 0.8};  // the start-up direction
  for (const Frame& f : frames) {
    SCOPED_TRACE(f.ms);
    CurrentMs = f.ms;
    Spectrum[5] = f.bass;
    RecordingGl::Clear();
    BeamsAfterSwap();

    const double t = static_cast<float>(f.ms);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(MainLightVolume->Direction[k], static_cast<float>(previous[k])) << k;
      // Step is the direction split into 30 parts, e.g. 0.8 / 30 ≈ 0.02667 for z.
      EXPECT_FLOAT_EQ(MainLightVolume->Step[k], static_cast<float>(previous[k]) / 30) << k;
    }
    // At 94800 ms with bass 1, x = sin(94.8) / 3; with bass 0 both x and y are 0.
    const double x = std::sin(t / 1000) / 3 * f.bass;
    const double y = std::cos(t / 1000) / 3 * f.bass;
    EXPECT_NEAR(LightDirection[0], x, 1e-15);
    EXPECT_NEAR(LightDirection[1], y, 1e-15);
    EXPECT_EQ(LightDirection[2], 0.8);
    previous[0] = LightDirection[0];
    previous[1] = LightDirection[1];

    // The swaying camera is applied at once.
    const double eye[3] = {3 * std::sin(t / 800), 4 * std::sin(t / 1200),
                           2 * std::sin(t / 2000) - 5};
    const auto lookAt = RecordingGl::Calls("gluLookAt");
    ASSERT_EQ(lookAt.size(), 1u);
    EXPECT_EQ(lookAt[0].ToString(),
              CallText("gluLookAt", {eye[0], eye[1], eye[2], 0, 0, -1, 0, 1, 0}));
  }
  // After silent frames the beams point straight along the start-up z.
  EXPECT_EQ(MainLightVolume->Direction[0], 0);
  EXPECT_EQ(MainLightVolume->Direction[1], 0);
  EXPECT_FLOAT_EQ(MainLightVolume->Direction[2], 0.8f);
}

}  // namespace
