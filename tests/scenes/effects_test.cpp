/*
 * Tests the shared screen-space drawing helpers and the small blob view. ScreenSpaceStart is the
 * opening each helper is expected to share: the projection is pushed and replaced by a 640 x 480
 * ortho with y growing downward, and the modelview is reset. A matching pop closes each helper.
 * The blob view is split into two calls. RenderBlobView pushes attributes and the projection, then
 * draws. FinishBlobView must follow it, to pop both and restore the full-screen viewport.
 */
#include "scenes/effects.h"

#include "scenes/blob_mesh.h"
#include "tests/support/scene_world.h"

namespace {

class Effects : public SceneWorld {};

std::vector<std::string> ScreenSpaceStart() {
  return {CallText("glMatrixMode", {GL_PROJECTION}),
          CallText("glPushMatrix", {}),
          CallText("glLoadIdentity", {}),
          CallText("glOrtho", {0, 640, 480, 0, -100, 100}),
          CallText("glMatrixMode", {GL_MODELVIEW}),
          CallText("glLoadIdentity", {})};
}

TEST_F(Effects, OpaquePictureDrawsWithBlendingOffAndLeavesItAdditive) {
  // The offset 12.5 shows up as the y translation of the picture.
  DrawOpaquePicture(TexPicture03, 12.5);
  std::vector<std::string> expected = ScreenSpaceStart();
  for (const auto& text : {
           CallText("glTranslatef", {0, 12.5, 0}),
           CallText("glBlendFunc", {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}),
           CallText("glDisable", {GL_BLEND}),
           CallText("glEnable", {GL_TEXTURE_2D}),
           CallText("glBindTexture", {GL_TEXTURE_2D, kPicture03}),
           CallText("glColor4f", {1, 1, 1, 1}),
           CallText("glBegin", {GL_QUADS}),
           CallText("glEnd", {}),
           CallText("glDisable", {GL_TEXTURE_2D}),
           CallText("glEnable", {GL_BLEND}),
           CallText("glMatrixMode", {GL_PROJECTION}),
           CallText("glPopMatrix", {}),
           CallText("glMatrixMode", {GL_MODELVIEW}),
           CallText("glBlendFunc", {GL_SRC_ALPHA, GL_ONE}),
       }) {
    expected.push_back(text);
  }
  EXPECT_EQ(StateCalls(), expected);

  const auto quads = Primitives();
  ASSERT_EQ(quads.size(), 1u);
  const auto& v = quads[0].vertices;
  ASSERT_EQ(v.size(), 4u);
  // The 640 x 640 square at depth -99, picture row 0 at the top.
  const double corners[4][5] = {
      {0, 0, 0, 0, -99}, {1, 0, 640, 0, -99}, {1, 1, 640, 640, -99}, {0, 1, 0, 640, -99}};
  for (int k = 0; k < 4; ++k) {
    ExpectTexCoord(v[k], corners[k][0], corners[k][1]);
    ExpectVertex(v[k], corners[k][2], corners[k][3], corners[k][4]);
    EXPECT_EQ(v[k].nz, 1);
  }
}

TEST_F(Effects, GradientRunsAcrossOrDownTheScreen) {
  struct Case {
    bool topToBottom;
    int colourAt[4];  // which colour (1 or 2) each corner gets
  };
  // Corners in drawing order: top left, top right, bottom right, bottom left.
  const Case cases[] = {{false, {1, 2, 2, 1}}, {true, {1, 1, 2, 2}}};
  // Row 0 is unused, so the values 1 and 2 in colourAt index directly.
  const double colours[3][3] = {{}, {0.1, 0.2, 0.3}, {0.9, 0.8, 0.7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.topToBottom ? "top to bottom" : "left to right");
    RecordingGl::Clear();
    // The six values are the first and second RGB colours, then the direction flag.
    DrawScreenGradient(0.1, 0.2, 0.3, 0.9, 0.8, 0.7, c.topToBottom);

    std::vector<std::string> expected = ScreenSpaceStart();
    for (const auto& text :
         {CallText("glBlendFunc", {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}),
          CallText("glDisable", {GL_BLEND}), CallText("glBegin", {GL_QUADS}), CallText("glEnd", {}),
          CallText("glEnable", {GL_BLEND}), CallText("glMatrixMode", {GL_PROJECTION}),
          CallText("glPopMatrix", {}), CallText("glMatrixMode", {GL_MODELVIEW})}) {
      expected.push_back(text);
    }
    EXPECT_EQ(StateCalls(), expected);
    // Texturing is left as the caller had it.
    EXPECT_EQ(FindCall("glBindTexture"), RecordingGl::Log().size());

    const auto quads = Primitives();
    ASSERT_EQ(quads.size(), 1u);
    const auto& v = quads[0].vertices;
    ASSERT_EQ(v.size(), 4u);
    // Exactly the 640 x 480 screen, unlike the pictures.
    const double corners[4][4] = {{0, 0, 0, 0}, {1, 0, 640, 0}, {1, 1, 640, 480}, {0, 1, 0, 480}};
    for (int k = 0; k < 4; ++k) {
      SCOPED_TRACE(k);
      ExpectTexCoord(v[k], corners[k][0], corners[k][1]);
      ExpectVertex(v[k], corners[k][2], corners[k][3], -99);
      const double* colour = colours[c.colourAt[k]];
      EXPECT_FLOAT_EQ(v[k].r, colour[0]);
      EXPECT_FLOAT_EQ(v[k].g, colour[1]);
      EXPECT_FLOAT_EQ(v[k].b, colour[2]);
      // Only RGB is interpolated; alpha is 1 at every corner.
      EXPECT_EQ(v[k].a, 1);
    }
  }
}

TEST_F(Effects, BlobViewDrawsSmallAndFinishRestoresEverythingItChanged) {
  // A non-default screen size shows that the finish restores its viewport from the settings, not
  // from a fixed size.
  ProductionSettings.ScreenWidth = 1024;
  ProductionSettings.ScreenHeight = 768;
  CurrentMs = 1500;
  UpdateBlob();
  RecordingGl::Clear();
  RenderBlobView();

  const std::vector<std::string> expectedStart = {
      CallText("glPushAttrib", {0xFFFFF}),
      CallText("glViewport", {0, 0, 128, 128}),
      CallText("glClear", {GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT}),
      CallText("glMatrixMode", {GL_PROJECTION}),
      CallText("glPushMatrix", {}),
      CallText("glLoadIdentity", {}),
      CallText("gluPerspective", {45, 1.33, 0.1, 100}),
      CallText("glMatrixMode", {GL_MODELVIEW}),
      CallText("glLoadIdentity", {}),
      CallText("glTranslatef", {0.5, 0, -2.3}),
      CallText("glRotatef", {45, 1, 0, 0}),
      CallText("glRotatef", {60, 0, 1, 0}),
      CallText("glRotatef", {75, 0, 0, 1}),
      CallText("glColor4f", {1, 1, 1, 1}),  // the blob's own first call
  };
  const auto calls = StateCalls();
  ASSERT_GE(calls.size(), expectedStart.size());
  EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + expectedStart.size()),
            expectedStart);
  // Both passes of the blob, the shape of the last update.
  EXPECT_EQ(Primitives().size(), 40u);
  // Nothing is popped yet; that is left to FinishBlobView.
  EXPECT_TRUE(RecordingGl::Calls("glPopAttrib").empty());

  RecordingGl::Clear();
  FinishBlobView();
  // The pops run in reverse of the pushes, projection and then attributes, before the viewport
  // goes back to 1024 x 768.
  EXPECT_EQ(StateCalls(), (std::vector<std::string>{
                              CallText("glMatrixMode", {GL_PROJECTION}),
                              CallText("glPopMatrix", {}),
                              CallText("glMatrixMode", {GL_MODELVIEW}),
                              CallText("glPopAttrib", {}),
                              CallText("glViewport", {0, 0, 1024, 768}),
                          }));
}

}  // namespace
