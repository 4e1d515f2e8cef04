// The always-on tracks and the shared drawing helpers: beat background,
// overlays, screen picture and glow pass.
#include "tests/support/scene_world.h"

namespace {

// Builds the calls an overlay should send: the default view, then a 0.8-wide opaque quad centred
// at position - 0.5 on both x and y. Position 0.25 centres it at (-0.25, -0.25, -0.5). No blend
// function is set.
std::vector<Call> OverlayCalls(double position, GLuint texture) {
  return Join(DefaultViewCalls(), {{"glLoadIdentity", {}},
                                   {"glTranslatef", {position - 0.5, position - 0.5, -0.5}},
                                   {"glEnable", {GL_TEXTURE_2D}},
                                   {"glBindTexture", {GL_TEXTURE_2D, static_cast<double>(texture)}},
                                   {"glColor4f", {1, 1, 1, 1}},
                                   {"glBegin", {GL_QUADS}},
                                   {"glNormal3f", {0, 0, 1}},
                                   {"glTexCoord2f", {0, 1}},
                                   {"glVertex3f", {-0.4, -0.4, 0}},
                                   {"glTexCoord2f", {1, 1}},
                                   {"glVertex3f", {0.4, -0.4, 0}},
                                   {"glTexCoord2f", {1, 0}},
                                   {"glVertex3f", {0.4, 0.4, 0}},
                                   {"glTexCoord2f", {0, 0}},
                                   {"glVertex3f", {-0.4, 0.4, 0}},
                                   {"glEnd", {}},
                                   {"glDisable", {GL_TEXTURE_2D}}});
}

using OverlaysTest = SceneWorld;

// PrepareOverlays should take two draws from the generator, the dirt position and then the bug
// position, each as draw / 100. It should issue no GL call and reset each overlay, the beat and
// the current picture from the non-default values set below.
TEST_F(OverlaysTest, PrepareFillsPictureListsAndStartsFromDrawnPositions) {
  SeedRandom(kSeed);
  const int dirtDraw = RandomInt(100);
  const int bugDraw = RandomInt(100);
  // A third draw works as a probe: if PrepareOverlays took any other number of draws, the next
  // draw after it would generally differ.
  const int probe = RandomInt(1 << 30);

  SeedRandom(kSeed);
  DirtState.Mode = 4;
  BugState.Armed = true;
  CurrentPicture = 3;
  BeatArmed = true;
  PrepareOverlays();

  EXPECT_EQ(probe, RandomInt(1 << 30)) << "PrepareOverlays takes exactly two draws";
  EXPECT_TRUE(RecordingGl::Log().empty());
  EXPECT_EQ(BeatPictures[1], TexPicture01);
  EXPECT_EQ(BeatPictures[2], TexPicture02);
  EXPECT_EQ(BeatPictures[3], TexPicture03);
  EXPECT_EQ(CurrentPicture, 1);
  EXPECT_FALSE(BeatArmed);
  EXPECT_EQ(CurrentBeatPicture(), TexPicture01);

  // Holds a reference to the live overlay state, so the checks read what PrepareOverlays left.
  // Each overlay's four pictures must be consecutive texture ids starting at its first id.
  struct Expected {
    const OverlayState& state;
    GLuint firstId;
    int draw;
  } cases[] = {{DirtState, kDirt1, dirtDraw}, {BugState, kBug1, bugDraw}};
  for (const Expected& c : cases) {
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(c.state.Pictures[k]->TextureId, c.firstId + k - 1);
    // For example, a draw of 37 gives Position 0.37.
    EXPECT_EQ(c.state.Position, c.draw / 100.0);
    EXPECT_FALSE(c.state.Armed);
    EXPECT_EQ(c.state.Pick, 1);
    EXPECT_EQ(c.state.Mode, 0);
  }
}

// One frame of the beat background from a given level and armed state.
struct BeatCase {
  const char* name;
  float level;
  bool armedBefore;
  bool takesBeat;
  bool armedAfter;
};

class BeatBackgroundTest : public SceneWorld, public ::testing::WithParamInterface<BeatCase> {};

// A beat is taken only when the beat is unarmed and the level is above 0.95. It draws RandomInt(3)
// + 1 as the new picture and arms the beat. An armed beat disarms once the level falls below 0.5.
TEST_P(BeatBackgroundTest, TakesABeatOnlyAboveTheThresholdAndReArmsBelowTheLowerOne) {
  const BeatCase& c = GetParam();
  Spectrum[5] = c.level;
  BeatArmed = c.armedBefore;
  CurrentPicture = 2;

  SeedRandom(kSeed);
  // With the same seed, the expected picture comes from the first draw, and the probe then reads
  // the draw after it.
  const int expectedPicture = c.takesBeat ? RandomInt(3) + 1 : 2;
  const int probe = RandomInt(1 << 30);
  SeedRandom(kSeed);

  BeatBackground();

  EXPECT_EQ(CurrentPicture, expectedPicture);
  EXPECT_EQ(BeatArmed, c.armedAfter);
  EXPECT_EQ(probe, RandomInt(1 << 30)) << "a beat takes exactly one draw, no beat none";
  // The background always draws the (possibly new) current picture.
  ExpectCalls(ScreenQuadCalls(kPicture01 + expectedPicture - 1, 0, -99, 640));
}

// The levels sit on both sides of each threshold: 0.96 and 0.95 for a beat, 0.5 and 0.49 for
// disarming.
INSTANTIATE_TEST_SUITE_P(
    Levels, BeatBackgroundTest,
    ::testing::Values(BeatCase{"AboveTakesBeat", 0.96f, false, true, true},
                      BeatCase{"ExactlyAtThresholdDoesNot", 0.95f, false, false, false},
                      BeatCase{"ArmedIgnoresHighLevel", 1.0f, true, false, true},
                      BeatCase{"HalfKeepsArmed", 0.5f, true, false, true},
                      BeatCase{"BelowHalfReArms", 0.49f, true, false, false},
                      BeatCase{"SilenceStaysUnarmed", 0.0f, false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Trace of the frames: the first 0.99 beats and arms. The next 0.99, the 0.7 and the following
// 0.99 stay armed. 0.3 disarms, the next 0.99 beats again, and 0.96 is then ignored because the
// beat is armed.
TEST_F(OverlaysTest, SustainedLevelTakesOneBeatUntilItFallsBelowHalf) {
  // level per frame, and whether that frame takes a beat
  const struct {
    float level;
    bool beat;
  } frames[] = {{0.99f, true}, {0.99f, false}, {0.7f, false}, {0.99f, false},
                {0.3f, false}, {0.99f, true},  {0.96f, false}};
  // The picks are drawn ahead of time in beat order from the same seed the scene will use, so the
  // k-th beat must show picks[k].
  SeedRandom(kSeed);
  std::vector<int> picks;
  for (const auto& f : frames) {
    if (f.beat) picks.push_back(RandomInt(3) + 1);
  }
  SeedRandom(kSeed);
  size_t taken = 0;
  for (const auto& f : frames) {
    Spectrum[5] = f.level;
    const int before = CurrentPicture;
    BeatBackground();
    if (f.beat) {
      // Stops before indexing past the precomputed picks if the scene takes more beats than
      // expected.
      ASSERT_LT(taken, picks.size());
      EXPECT_EQ(CurrentPicture, picks[taken++]);
    } else {
      EXPECT_EQ(CurrentPicture, before);
    }
  }
  EXPECT_EQ(taken, picks.size());
}

// One overlay frame: which overlay, its mode and armed state, the level of
// bin 21, and what must follow.
struct OverlayCase {
  const char* name;
  bool bug;  // BugOverlay on BugState, else DirtOverlay on DirtState
  int mode;
  bool armedBefore;
  float level;
  bool takesBeat;
  bool armedAfter;
};

class OverlayTrackTest : public SceneWorld, public ::testing::WithParamInterface<OverlayCase> {};

// Overlays read Spectrum[21], not Spectrum[5]. When unarmed and above 0.1, a beat draws the
// position and then the pick, and arms. When armed, the overlay disarms below 0.05. Mode 0 skips
// all of this and draws nothing.
TEST_P(OverlayTrackTest, MovesOnBeatsAndShowsThePictureItsModeNames) {
  const OverlayCase& c = GetParam();
  OverlayState& state = c.bug ? BugState : DirtState;
  state.Mode = c.mode;
  state.Armed = c.armedBefore;
  state.Position = 0.25;
  state.Pick = 3;
  Spectrum[21] = c.level;
  Spectrum[5] = 1.0f;  // must not matter
  // Non-default camera values show whether the overlay resets the camera. The checks below read
  // Eye[0] as 1 and Center[2] as 6.
  MainCamera->Set(1, 2, 3, 4, 5, 6, 7, 8, 9);

  SeedRandom(kSeed);
  double position = 0.25;
  int pick = 3;
  if (c.takesBeat) {
    // Same order as the scene: the position draw comes before the pick draw.
    position = RandomInt(100) / 100.0;
    pick = RandomInt(4) + 1;
  }
  const int probe = RandomInt(1 << 30);
  SeedRandom(kSeed);

  (c.bug ? BugOverlay : DirtOverlay)();

  EXPECT_EQ(probe, RandomInt(1 << 30)) << "a beat draws position then pick, nothing else";
  EXPECT_EQ(state.Position, position);
  EXPECT_EQ(state.Pick, pick);
  EXPECT_EQ(state.Armed, c.armedAfter);
  if (c.mode == 0) {
    EXPECT_TRUE(RecordingGl::Log().empty());
    EXPECT_EQ(MainCamera->Eye[0], 1) << "an overlay that is off leaves the scene's camera";
    EXPECT_EQ(MainCamera->Center[2], 6);
    return;
  }
  const GLuint first = c.bug ? kBug1 : kDirt1;
  // Mode 99 shows the pick and any other mode shows that picture. For example, mode 4 on bug binds
  // kBug1 + 3.
  const int shown = c.mode == 99 ? pick : c.mode;
  ExpectCalls(OverlayCalls(position, first + shown - 1));
  // The overlay leaves the camera on the default view for the next frame.
  EXPECT_EQ(MainCamera->Eye[0], 0);
  EXPECT_EQ(MainCamera->Center[2], -1);
  EXPECT_EQ(MainCamera->Up[1], 1);
}

// The boundary pairs are 0.1 against 0.11 for a beat and 0.05 against 0.04 for disarming.
INSTANTIATE_TEST_SUITE_P(
    Modes, OverlayTrackTest,
    ::testing::Values(
        OverlayCase{"OffIgnoresSpectrum", false, 0, false, 0.9f, false, false},
        OverlayCase{"OffKeepsArmed", true, 0, true, 0.0f, false, true},
        OverlayCase{"FixedModeStillMovesAndPicks", false, 2, false, 0.11f, true, true},
        OverlayCase{"FixedModeBugSet", true, 4, false, 0.0f, false, false},
        OverlayCase{"PickedModeShowsNewPick", true, 99, false, 0.2f, true, true},
        OverlayCase{"ExactlyAtBeatLevelDoesNot", true, 99, false, 0.1f, false, false},
        OverlayCase{"ArmedIgnoresBeat", false, 99, true, 0.5f, false, true},
        OverlayCase{"ExactlyAtReArmLevelStaysArmed", false, 3, true, 0.05f, false, true},
        OverlayCase{"BelowReArmLevelDisarms", false, 1, true, 0.04f, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Each overlay binds only its own set: dirt mode 1 binds kDirt1 and bug mode 2 binds kBug1 + 1.
// Since neither sets a blend function, both draw with the blending the scene left.
TEST_F(OverlaysTest, BugIsDrawnAfterDirtAndBlendFunctionIsNeverSet) {
  DirtState.Mode = 1;
  BugState.Mode = 2;
  DirtOverlay();
  BugOverlay();
  EXPECT_EQ(CountOf("glBlendFunc"), 0);
  const auto binds = RecordingGl::Calls("glBindTexture");
  ASSERT_EQ(binds.size(), 2u);
  EXPECT_EQ(binds[0].args[1], kDirt1);
  EXPECT_EQ(binds[1].args[1], kBug1 + 1);
}

// Where the glow pass copies from, for a bass level.
struct GlowCase {
  float level;
  int x;
  float alpha;
};

class GlowPassTest : public SceneWorld, public ::testing::WithParamInterface<GlowCase> {};

// The source x follows level * 200 with the fraction dropped: 0.999 gives 199 and 1.0 gives 200.
// Then an additive 3.6 by 2.8 quad at z -3 shows the copied texture at the given alpha.
TEST_P(GlowPassTest, CopiesTheBlockAtTheLevelAndAddsItOverTheView) {
  const GlowCase& c = GetParam();
  Spectrum[5] = c.level;
  // The copy's width and height in the expected call are this texture's size, 256 by 256.
  TexCopy->Image.Width = 256;
  TexCopy->Image.Height = 256;
  ScreenGlowPass(c.alpha);

  const auto copies = RecordingGl::Calls("glCopyTexSubImage2D");
  ASSERT_EQ(copies.size(), 1u);
  ExpectCallsAt(
      copies, 0,
      {{"glCopyTexSubImage2D", {GL_TEXTURE_2D, 0, 0, 0, static_cast<double>(c.x), 0, 256, 256}}});

  // Everything after the copy.
  const size_t from = IndexOf("glCopyTexSubImage2D") + 1;
  const std::vector<Call> pass =
      Join(DefaultViewCalls(), {{"glLoadIdentity", {}},
                                {"glTranslatef", {0, 0, -3}},
                                {"glBlendFunc", {GL_SRC_ALPHA, GL_ONE}},
                                {"glEnable", {GL_TEXTURE_2D}},
                                {"glBindTexture", {GL_TEXTURE_2D, kCopy}},
                                {"glColor4f", {1, 1, 1, c.alpha}},
                                {"glBegin", {GL_QUADS}},
                                {"glNormal3f", {0, 0, 1}},
                                {"glTexCoord2f", {0, 0}},
                                {"glVertex3f", {-1.8, -1.4, 0}},
                                {"glTexCoord2f", {1, 0}},
                                {"glVertex3f", {1.8, -1.4, 0}},
                                {"glTexCoord2f", {1, 1}},
                                {"glVertex3f", {1.8, 1.4, 0}},
                                {"glTexCoord2f", {0, 1}},
                                {"glVertex3f", {-1.8, 1.4, 0}},
                                {"glEnd", {}},
                                {"glDisable", {GL_TEXTURE_2D}}});
  // The pass ends the log: nothing follows its glDisable.
  EXPECT_EQ(RecordingGl::Log().size(), from + pass.size());
  ExpectCallsAt(RecordingGl::Log(), from, pass);
}

INSTANTIATE_TEST_SUITE_P(Levels, GlowPassTest,
                         ::testing::Values(GlowCase{0.0f, 0, 1.0f}, GlowCase{1.0f, 200, 1.0f},
                                           GlowCase{0.999f, 199, 0.5f},
                                           // 0.005 in single lies just below it: 0.99999.. px
                                           GlowCase{0.005f, 0, 1.0f}));

}  // namespace
