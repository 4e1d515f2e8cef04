// The wave mosaic: 80 x 80 ramps in one block, their waves, the breathing
// copy, and the glow pass at the end.
#include "tests/support/scene_world.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr size_t kHeader = 8;         // calls before the first tile
constexpr size_t kCallsPerTile = 18;  // colour + 4 corners, twice

double SinDeg(double degrees) {
  return std::sin(degrees * kPi / 180);
}

// The tile (i, j) and its copy as GL must receive them.
std::vector<Call> TileCalls(int i, int j, int32_t ms, float bass, float swell) {
  const double t = ms;
  const double h =
      SinDeg(t / 4 + 4 * j) + SinDeg(t / 4 + j) + SinDeg(j / 4.0 + t / 4) / 1000 + bass;
  const double g = SinDeg(t / 4 + 6 * i) + SinDeg(t / 4 + i) + SinDeg(t / 4 + i) / 1000 + bass;
  const double w = std::sin(t / 1000) / 10;
  std::vector<Call> calls;
  for (const auto& [alpha, e] : {std::pair{0.8, static_cast<double>(swell)}, std::pair{0.2, w}}) {
    calls.insert(calls.end(), {{"glColor4f", {1, 1, 1, alpha}},
                               {"glTexCoord2f", {(i - 1) / 80.0, j / 80.0}},
                               {"glVertex3f", {0.1 * i - 0.05 - e, 0.1 * j - 0.05 - e, g + h}},
                               {"glTexCoord2f", {i / 80.0, j / 80.0}},
                               {"glVertex3f", {0.1 * i + 0.05 + e, 0.1 * j - 0.05 - e, h}},
                               {"glTexCoord2f", {i / 80.0, (j - 1) / 80.0}},
                               {"glVertex3f", {0.1 * i + 0.05 + e, 0.1 * j + 0.05 + e, h}},
                               {"glTexCoord2f", {(i - 1) / 80.0, (j - 1) / 80.0}},
                               {"glVertex3f", {0.1 * i - 0.05 - e, 0.1 * j + 0.05 + e, g + h}}});
  }
  return calls;
}

size_t TileStart(int i, int j) {
  return kHeader + kCallsPerTile * ((j - 1) * 80 + (i - 1));
}

using MosaicTest = SceneWorld;

TEST_F(MosaicTest, SendsAllTilesInOneBlockThenTheGlowPass) {
  CurrentMs = 40000;
  CurrentPicture = 2;
  MosaicRender();
  const double t = 40000;
  ExpectCallsAt(RecordingGl::Log(), 0,
                {{"glLoadIdentity", {}},
                 {"glBlendFunc", {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}},
                 {"glTranslatef", {-4.2, -4.0, -4.0}},
                 {"glRotatef", {15 * std::sin(t / 1500), 0, 0, 1}},
                 {"glRotatef", {5 * std::sin(t / 1600), 1, 0, 0}},
                 {"glEnable", {GL_TEXTURE_2D}},
                 {"glBindTexture", {GL_TEXTURE_2D, kPicture02}},
                 {"glBegin", {GL_QUADS}}},
                1e-5);
  EXPECT_EQ(CountOf("glBegin"), 2) << "the tiles, then the glow quad";
  EXPECT_EQ(IndexOf("glEnd"), kHeader + 6400 * kCallsPerTile) << "12,800 quads in the block";
  EXPECT_EQ(static_cast<int>(Vertices().size()), 12800 * 4 + 4);
  EXPECT_LT(IndexOf("glEnd"), IndexOf("glCopyTexSubImage2D"));
}

TEST_F(MosaicTest, TilesFollowTheirRowAndColumnWaves) {
  // (time, bass, swell) frames; tiles at the corners and inside.
  const struct {
    int32_t ms;
    float bass, swell;
  } frames[] = {{37260, 0.0f, 0.0f}, {41234, 0.5f, 0.25f}, {47407, 1.0f, 0.05f}};
  const std::pair<int, int> tiles[] = {{1, 1}, {80, 1}, {1, 80}, {80, 80}, {37, 12}};
  for (const auto& f : frames) {
    RecordingGl::Clear();
    CurrentMs = f.ms;
    Spectrum[5] = f.bass;
    Spectrum[205] = f.swell;
    MosaicRender();
    for (const auto& [i, j] : tiles) {
      SCOPED_TRACE(testing::Message() << f.ms << " ms, tile " << i << "," << j);
      ExpectCallsAt(RecordingGl::Log(), TileStart(i, j), TileCalls(i, j, f.ms, f.bass, f.swell),
                    1e-5);
    }
  }
}

TEST_F(MosaicTest, SilentTilesMeetExactlyAndTheCopyCoincidesAtZeroBreath) {
  CurrentMs = 0;  // sin(0) = 0: the copy has the tile's size
  MosaicRender();
  const auto& log = RecordingGl::Log();
  for (int j = 1; j <= 80; ++j) {
    for (int i = 1; i <= 80; ++i) {
      const size_t tile = TileStart(i, j);
      for (int corner = 0; corner < 4; ++corner) {
        ASSERT_EQ(log[tile + 2 + 2 * corner].args, log[tile + 11 + 2 * corner].args)
            << "copy of tile " << i << "," << j;
      }
      if (i < 80) {
        // right edge of this tile against the left edge of the next one
        ASSERT_EQ(static_cast<float>(log[tile + 4].args[0]),
                  static_cast<float>(log[TileStart(i + 1, j) + 2].args[0]))
            << "tiles " << i << " and " << i + 1 << " of row " << j;
      }
      if (j < 80) {
        ASSERT_EQ(static_cast<float>(log[tile + 6].args[1]),
                  static_cast<float>(log[TileStart(i, j + 1) + 4].args[1]))
            << "rows " << j << " and " << j + 1 << " at column " << i;
      }
    }
  }
}

// A frame a seek passes leaves out the tiles and nothing else: the calls
// around them, and the current colour and texture coordinate they leave.
TEST_F(MosaicTest, AnUnseenFrameLeavesTheGlStateOfADrawnOne) {
  CurrentMs = 41234;
  Spectrum[5] = 0.5f;
  Spectrum[205] = 0.25f;
  MosaicRender();
  const std::vector<std::string> drawn = StateSteps(RecordingGl::Log());
  RecordingGl::Clear();
  FrameUnseen = true;
  MosaicRender();
  FrameUnseen = false;
  EXPECT_EQ(CountOf("glVertex3f"), 4) << "the glow quad alone";
  EXPECT_EQ(StateSteps(RecordingGl::Log()), drawn);
}

}  // namespace
