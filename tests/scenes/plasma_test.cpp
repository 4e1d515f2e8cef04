#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "tests/support/scene_world.h"

namespace {

class Plasma : public SceneWorld {
 protected:
  void SetUp() override {
    SceneWorld::SetUp();
    PlasmaSetup();  // phase 2100
    RecordingGl::Clear();
  }

  // Every entry zero, then the given ones: each pixel's sum is then made of
  // the few terms a case picks.
  static void SparseTable(std::initializer_list<std::pair<int, int32_t>> entries) {
    for (int32_t& entry : SineTable) entry = 0;
    for (const auto& [degree, value] : entries) SineTable[degree] = value;
  }

  static std::array<int, 4> Pixel(int x, int y) {
    const uint8_t* p = TexPaint->Image.Pixels + (y * 256 + x) * 4;
    return {p[0], p[1], p[2], p[3]};
  }
};

// At phase 2100 pixel (0, 0) reads the column terms at 240 (x30), 300 (x20)
// and 165 (x40) and the row terms at 240 (x30), 300 (x20) and 165 (x20);
// pixel (3, 8) reads 246, 303, 166 (x div 2 = 1) and 242 (y div 4 = 2), 308,
// 181. All weights are multiples of 10, so a sum of exactly -1024 cannot
// occur; -1020 and -1040 are its neighbours.
TEST_F(Plasma, PixelBytesWrapInsteadOfClamping) {
  struct Case {
    const char* what;
    std::pair<int, int32_t> entry;
    int x, y;
    float bass;
    std::array<int, 4> rgba;
  };
  const Case cases[] = {
      {"zero sum, silence: grey", {0, 0}, 0, 0, 0, {0, 0, 0, 255}},
      {"sum -1020: brightest and fully transparent", {240, -17}, 0, 0, 0, {255, 255, 255, 0}},
      {"sum -1040", {300, -26}, 0, 0, 0.5f, {254, 246, 246, 1}},
      {"sum 1040, bass wraps green and blue", {300, 26}, 0, 0, 0.5f, {1, 249, 249, 254}},
      {"bits above 17 are dropped", {165, 4400}, 0, 0, 0, {1, 1, 1, 254}},
      {"full bass takes 16", {300, 26}, 0, 0, 1.0f, {1, 241, 241, 254}},
      {"column term 2x + 2P", {246, 35}, 3, 8, 0, {1, 1, 1, 254}},
      {"column term x + P", {303, 52}, 3, 8, 0, {1, 1, 1, 254}},
      {"column term x div 2 + P div 4", {166, 26}, 3, 8, 0, {1, 1, 1, 254}},
      {"row term y div 4 + 2P", {242, 35}, 3, 8, 0, {1, 1, 1, 254}},
      {"row term y + P", {308, 52}, 3, 8, 0, {1, 1, 1, 254}},
      {"row term 2y + P div 4", {181, 52}, 3, 8, 0, {1, 1, 1, 254}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SparseTable({c.entry});
    Spectrum[5] = c.bass;
    PlasmaRender();
    EXPECT_EQ(Pixel(c.x, c.y), c.rgba);
  }
}

TEST_F(Plasma, UploadsThePaintedCanvasAndDrawsFourAccumulatingSheets) {
  CurrentMs = 1571;
  PlasmaRender();

  // The canvas goes up first, under a new name, which the sheets then use.
  const size_t upload = FindCall("glTexImage2D");
  const size_t firstDraw = FindCall("glLoadIdentity");
  ASSERT_LT(upload, firstDraw);
  EXPECT_EQ(RecordingGl::Log()[upload].pointer, TexPaint->Image.Pixels);

  const double sway = 12 * std::sin(1.571);
  std::vector<std::string> expected = {
      CallText("glLoadIdentity", {}),
      CallText("glBlendFunc", {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}),
      CallText("glTranslatef", {0, 0, -8}),
      CallText("glColor4f", {1, 1, 1, 0.7}),
      CallText("glRotatef", {sway, 1, 0, 0}),
      CallText("glRotatef", {sway, 0, 1, 0}),
      CallText("glRotatef", {1571 / 400.0, 0, 0, 1}),
      CallText("glEnable", {GL_TEXTURE_2D}),
      CallText("glBindTexture", {GL_TEXTURE_2D, static_cast<double>(TexPaint->TextureId)}),
  };
  for (int k = 0; k < 4; ++k) {
    for (const auto& text :
         {CallText("glRotatef", {3, 1, 0, 0}), CallText("glRotatef", {3, 0, 1, 0}),
          CallText("glRotatef", {-3, 0, 0, 1}), CallText("glBegin", {GL_QUADS}),
          CallText("glEnd", {})}) {
      expected.push_back(text);
    }
  }
  const auto all = StateCalls();
  const auto drawn = std::vector<std::string>(all.end() - expected.size(), all.end());
  EXPECT_EQ(drawn, expected);

  const auto sheets = Primitives();
  ASSERT_EQ(sheets.size(), 4u);
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k + 1);
    const auto& v = sheets[k].vertices;
    ASSERT_EQ(v.size(), 4u);
    const double z = (k + 1) / 10.0;
    const double corners[4][4] = {{1, 1, -5, -5}, {0, 1, 5, -5}, {0, 0, 5, 5}, {1, 0, -5, 5}};
    for (int c = 0; c < 4; ++c) {
      ExpectTexCoord(v[c], corners[c][0], corners[c][1]);
      ExpectVertex(v[c], corners[c][2], corners[c][3], z);
      EXPECT_FLOAT_EQ(v[c].a, 0.7);
    }
  }
}

// A frame a seek passes neither paints nor uploads the canvas, which only
// this scene's sheets sample; every other call is a drawn frame's, the
// binding naming the canvas's texture as the drawn frame left it.
TEST_F(Plasma, AnUnseenFrameLeavesTheCanvasAndSetsWhatADrawnFrameSets) {
  CurrentMs = 1571;
  PlasmaRender();
  const auto& drawnLog = RecordingGl::Log();
  const std::vector<GlCall> afterUpload(drawnLog.begin() + FindCall("glLoadIdentity"),
                                        drawnLog.end());
  const GLuint texture = TexPaint->TextureId;
  const std::vector<uint8_t> painted(TexPaint->Image.Pixels,
                                     TexPaint->Image.Pixels + 256 * 256 * 4);

  RecordingGl::Clear();
  Spectrum[5] = 1.0f;
  PlasmaAfterSwap();  // a new phase: a painted canvas would change
  FrameUnseen = true;
  PlasmaRender();
  FrameUnseen = false;
  EXPECT_EQ(StateSteps(RecordingGl::Log()), StateSteps(afterUpload));
  EXPECT_EQ(TexPaint->TextureId, texture);
  EXPECT_TRUE(std::equal(painted.begin(), painted.end(), TexPaint->Image.Pixels));
}

TEST_F(Plasma, PhaseStepsPerFrameAndScramblesFromFullBass) {
  // Pixel (0, 0) at phase 2101 reads 242 where phase 2100 reads 240.
  SparseTable({{242, 35}});
  PlasmaRender();
  EXPECT_EQ(Pixel(0, 0)[0], 0);
  Spectrum[5] = 0.999f;
  PlasmaAfterSwap();
  PlasmaRender();
  EXPECT_EQ(Pixel(0, 0)[0], 2);  // 30 x 35 twice = 2100

  // Exactly 1.0 is a peak: the phase becomes the generator's next draw.
  SeedRandom(kSeed);
  const int32_t phase = RandomInt(10000);
  SeedRandom(kSeed);
  Spectrum[5] = 1.0f;
  PlasmaAfterSwap();
  // With entry d = d the pixel's sum tells the phase apart from 2101 / 2102.
  for (int d = 0; d <= 360; ++d) SineTable[d] = d;
  const auto sumAt = [](int32_t p) {
    return 60 * ((2 * p) % 360) + 40 * (p % 360) + 60 * ((p / 4) % 360);
  };
  ASSERT_NE((sumAt(phase) >> 10) & 0xFF, (sumAt(2102) >> 10) & 0xFF) << "pick another seed";
  PlasmaRender();
  EXPECT_EQ(Pixel(0, 0)[0], (sumAt(phase) >> 10) & 0xFF);
}

TEST_F(Plasma, ReentryRestartsThePhase) {
  SparseTable({{242, 35}});
  PlasmaAfterSwap();  // 2101
  SceneId = 60;       // another scene in between
  PlasmaSetup();
  PlasmaRender();
  EXPECT_EQ(Pixel(0, 0)[0], 0);  // back at 2100: entry 240, which is 0
}

}  // namespace
