// The opening: backdrop and floating card, and the overlay stages.
#include "tests/support/scene_world.h"

namespace {

using OpeningTest = SceneWorld;

// The backdrop comes first, then the card. The card is translated to (0, -0.3, -4), and all four
// of its corners take the bass level as z, so level 1 puts the card one unit nearer than level 0.
// The card spans x from -1.05 to 1.35, so it is not centred on x.
TEST_F(OpeningTest, DrawsBackdropThenCardComingCloserWithTheBass) {
  const struct { float level; } levels[] = {{0.0f}, {1.0f}, {0.375f}};
  for (const auto& l : levels) {
    // Tags each failure with the level of the pass it came from.
    SCOPED_TRACE(l.level);
    RecordingGl::Clear();
    Spectrum[5] = l.level;
    OpeningRender();
    const double s = l.level;
    ExpectCalls(Join(ScreenQuadCalls(kPicture00, 0, 99, 500),
                     {{"glLoadIdentity", {}},
                      {"glBlendFunc", {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}},
                      {"glTranslatef", {0, -0.3, -4}},
                      {"glColor4f", {1, 1, 1, 1}},
                      {"glEnable", {GL_TEXTURE_2D}},
                      {"glBindTexture", {GL_TEXTURE_2D, kPicture001}},
                      {"glBegin", {GL_QUADS}},
                      {"glNormal3f", {0, 0, 1}},
                      {"glTexCoord2f", {0, 1}},
                      {"glVertex3f", {-1.05, -1.0, s}},
                      {"glTexCoord2f", {1, 1}},
                      {"glVertex3f", {1.35, -1.0, s}},
                      {"glTexCoord2f", {1, 0}},
                      {"glVertex3f", {1.35, 1.0, s}},
                      {"glTexCoord2f", {0, 0}},
                      {"glVertex3f", {-1.05, 1.0, s}},
                      {"glEnd", {}},
                      {"glDisable", {GL_TEXTURE_2D}}}));
  }
}

// The expected modes set both overlays inside each window, whatever they held before. Below 6849
// both are 0. From 6850 to 8644 dirt is 0 and bug is 99. From 8646 to 14032 dirt is 2 and bug is
// 99. For example, {0, 0, 6850} becomes (0, 99).
TEST_F(OpeningTest, AfterSwapSwitchesOverlaysOnInStages) {
  // Starting modes (dirt, bug), time, modes after. Exactly on a boundary and
  // from 14033 on, the modes stay as they were.
  const struct {
    int dirtBefore, bugBefore;
    int32_t ms;
    int dirtAfter, bugAfter;
  } cases[] = {
      {2, 99, 0, 0, 0},      {2, 99, 6848, 0, 0},  {0, 0, 6849, 0, 0},    {3, 4, 6849, 3, 4},
      {0, 0, 6850, 0, 99},   {0, 0, 8644, 0, 99},  {0, 99, 8645, 0, 99},  {1, 1, 8645, 1, 1},
      {0, 99, 8646, 2, 99},  {0, 0, 14032, 2, 99}, {2, 99, 14033, 2, 99}, {0, 0, 14033, 0, 0},
      {2, 99, 20368, 2, 99},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ms);
    DirtState.Mode = c.dirtBefore;
    BugState.Mode = c.bugBefore;
    CurrentMs = c.ms;
    OpeningAfterSwap();
    EXPECT_EQ(DirtState.Mode, c.dirtAfter);
    EXPECT_EQ(BugState.Mode, c.bugAfter);
  }
  // Switching modes issues no GL call in any of the cases.
  EXPECT_TRUE(RecordingGl::Log().empty());
}

}  // namespace
