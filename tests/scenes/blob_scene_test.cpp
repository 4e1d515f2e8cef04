/*
 * Tests one blob frame: BlobRender, the background track's redraw inside it, and the bass-driven
 * distance set by BlobAfterSwap. SetUp replaces the background entry at 82000 ms with
 * MarkBackground, which counts its runs and leaves a glFinish in the log to mark when it ran.
 * TearDown puts the saved entry back, so the shared track is restored for other tests. BlobPasses
 * builds the expected non-vertex calls of one DrawBlob: a picture pass and an additive flare pass
 * of 20 strips each. The frame draws these twice, solid and then as wireframe.
 */
#include "scenes/blob_mesh.h"
#include "tests/support/scene_world.h"

namespace {

// The counter is global, so SetUp resets it before each test.
int backgroundRuns = 0;

// Stands in for the background track's entry; its glFinish marks where in
// the frame it ran.
void MarkBackground() {
  ++backgroundRuns;
  gl.Finish();
}

class BlobScene : public SceneWorld {
 protected:
  static constexpr int32_t kMs = 82000;

  void SetUp() override {
    SceneWorld::SetUp();
    // The original entry is kept so that TearDown can restore it.
    saved_ = BackgroundTrack.Entries[kMs];
    BackgroundTrack.Entries[kMs] = MarkBackground;
    backgroundRuns = 0;
    CurrentMs = kMs;
    BlobSetup();
    RecordingGl::Clear();
  }
  void TearDown() override {
    BackgroundTrack.Entries[kMs] = saved_;
    SceneWorld::TearDown();
  }

  SceneProc saved_ = nullptr;
};

// The calls of one DrawBlob outside its strips.
std::vector<std::string> BlobPasses(GLuint picture) {
  std::vector<std::string> calls = {
      CallText("glColor4f", {1, 1, 1, 1}),
      CallText("glBindTexture", {GL_TEXTURE_2D, static_cast<double>(picture)})};
  // Each strip shows up as a bare Begin/End pair, because the compared list leaves out the vertex
  // calls.
  const auto strips = [&] {
    for (int k = 0; k < 20; ++k) {
      calls.push_back(CallText("glBegin", {GL_QUAD_STRIP}));
      calls.push_back(CallText("glEnd", {}));
    }
  };
  strips();
  for (const auto& text :
       {CallText("glEnable", {GL_TEXTURE_GEN_S}), CallText("glEnable", {GL_TEXTURE_GEN_T}),
        CallText("glBlendFunc", {GL_SRC_ALPHA, GL_ONE}), CallText("glColor4f", {1, 1, 1, 1}),
        CallText("glBindTexture", {GL_TEXTURE_2D, kFlare})}) {
    calls.push_back(text);
  }
  strips();
  calls.push_back(CallText("glDisable", {GL_TEXTURE_GEN_S}));
  calls.push_back(CallText("glDisable", {GL_TEXTURE_GEN_T}));
  return calls;
}

TEST_F(BlobScene, ClearsRedrawsTheBackgroundAndDrawsSolidThenWireframe) {
  BlobRender();

  // The background is redrawn with depth and texturing off and then switched back on. The
  // rotations are 30, 40 and 50 degrees per second of clock: at 82 s that is 2460, 3280 and 4100.
  std::vector<std::string> expected = {
      CallText("glEnable", {GL_TEXTURE_2D}),
      CallText("glEnable", {GL_DEPTH_TEST}),
      CallText("glClearColor", {0, 0, 0, 1}),
      CallText("glClear", {GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT}),
      CallText("glDisable", {GL_DEPTH_TEST}),
      CallText("glDisable", {GL_TEXTURE_2D}),
      CallText("glBlendFunc", {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}),
      CallText("glFinish", {}),  // the background track's entry, run again
      CallText("glEnable", {GL_DEPTH_TEST}),
      CallText("glEnable", {GL_TEXTURE_2D}),
      CallText("glMatrixMode", {GL_PROJECTION}),
      CallText("glLoadIdentity", {}),
      CallText("gluPerspective", {45, 1.33, 0.1, 100}),
      CallText("glMatrixMode", {GL_MODELVIEW}),
      CallText("glLoadIdentity", {}),
      CallText("glTranslatef", {0, 0, -1.5}),
      CallText("glRotatef", {30 * 82.0, 1, 0, 0}),
      CallText("glRotatef", {40 * 82.0, 0, 1, 0}),
      CallText("glRotatef", {50 * 82.0, 0, 0, 1}),
      CallText("glColor4f", {1, 1, 1, 1}),
  };
  for (const auto& text : BlobPasses(kPicture02)) expected.push_back(text);
  // The wireframe pass draws untextured, with polygons as lines, and fill is restored afterwards.
  expected.push_back(CallText("glDisable", {GL_TEXTURE_2D}));
  expected.push_back(CallText("glPolygonMode", {GL_FRONT_AND_BACK, GL_LINE}));
  expected.push_back(CallText("glColor4f", {1, 1, 1, 1}));
  for (const auto& text : BlobPasses(kPicture02)) expected.push_back(text);
  expected.push_back(CallText("glPolygonMode", {GL_FRONT_AND_BACK, GL_FILL}));
  expected.push_back(CallText("glDisable", {GL_DEPTH_TEST}));

  const auto calls = StateCalls();
  // Strictly greater, because the glow pass follows the compared prefix.
  ASSERT_GT(calls.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + expected.size()), expected);
  // Exactly one run, taken during the render.
  EXPECT_EQ(backgroundRuns, 1);

  // The glow pass closes the frame at half strength.
  const std::vector<std::string> rest(calls.begin() + expected.size(), calls.end());
  EXPECT_NE(std::find(rest.begin(), rest.end(), CallText("glColor4f", {1, 1, 1, 0.5})), rest.end());
  EXPECT_EQ(RecordingGl::Calls("glCopyTexSubImage2D").size(), 1u);

  // The shape is this frame's.
  const auto strips = Primitives();
  ASSERT_GE(strips.size(), 1u);
  // The test calls no UpdateBlob itself. The first strip's first vertex matching BlobPoint at this
  // clock shows that the render rebuilt the mesh for this frame.
  const Vec3 fresh = BlobPoint(0, 0);
  ExpectVertex(strips[0].vertices[0], fresh.x, fresh.y, fresh.z);
}

TEST_F(BlobScene, LoudFrameTakesOneBeatThoughTheBackgroundRunsTwice) {
  BackgroundTrack.Entries[kMs] = BeatBackground;
  Spectrum[5] = 1;
  SeedRandom(kSeed);
  BeatBackground();  // the frame's own background track
  BlobRender();
  SeedRandom(kSeed);
  // Replaying from the same seed, the first draw picks the beat picture in 1..3.
  const int picture = RandomInt(3) + 1;
  const int next = RandomInt(1000);
  EXPECT_EQ(CurrentPicture, picture);
  SeedRandom(kSeed);
  RandomInt(3);
  EXPECT_EQ(RandomInt(1000), next) << "the redraw took a second beat";
  // The redraw shows the beat picture in screen space.
  const auto binds = RecordingGl::Calls("glBindTexture");
  ASSERT_FALSE(binds.empty());
  // args[1] is the bound texture id; the beat picture is the first texture bound in the frame.
  EXPECT_EQ(binds[0].args[1], BeatPictures[picture]->TextureId);
}

TEST_F(BlobScene, DistancePulsesWithTheBass) {
  EXPECT_EQ(SceneOffset[2], -1.5);  // the first frame, before any after-swap
  // z = -1.5 + 0.5 * bass, e.g. 0.5 gives -1.25. Running 1 before 0.5 shows that each call sets
  // the value afresh instead of adding to it.
  const std::pair<float, double> cases[] = {{0, -1.5}, {1, -1.0}, {0.5f, -1.25}};
  for (const auto& [bass, z] : cases) {
    Spectrum[5] = bass;
    BlobAfterSwap();
    EXPECT_DOUBLE_EQ(SceneOffset[2], z) << bass;
    EXPECT_EQ(SceneOffset[0], 0);
    EXPECT_EQ(SceneOffset[1], 0);
  }
}

}  // namespace
