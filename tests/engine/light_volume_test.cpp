#include "engine/light_volume.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/brdTexture.h"
#include "show/random.h"
#include "tests/engine/engine_fixture.h"

namespace {

using LightVolumeTest = EngineTest;

std::vector<uint8_t> Bytes(const DynamicTexture& texture) {
  const PixelImage& image = texture.Image;
  return {image.Pixels, image.Pixels + size_t(image.Width) * image.Height * 4};
}

// The two pictures as the generator's draws describe them, drawn again here
// from the same seed in the order LightVolume draws them: per spark its
// brightness, x, y, then per step a y choice before an x choice; per streak
// its length draw before its column draw.
struct Replay {
  std::vector<uint8_t> glow, streak;
};

Replay ReplayTextures(uint64_t seed, int size, int sparks, int length, int spread) {
  SeedRandom(seed);
  Replay replay{std::vector<uint8_t>(size_t(size) * size * 4),
                std::vector<uint8_t>(size_t(size) * size * 4)};
  auto put = [size](std::vector<uint8_t>& image, int x, int y, uint8_t a, uint8_t b, uint8_t c,
                    uint8_t d) {
    if (x < 0 || y < 0 || x >= size || y >= size) return;
    uint8_t* p = &image[(size_t(y) * size + x) * 4];
    p[0] = a, p[1] = b, p[2] = c, p[3] = d;
  };
  for (int s = 0; s < sparks; ++s) {
    const int c = 255 - RandomInt(spread);
    const int px = RandomInt(size + 1), py = RandomInt(size + 1);
    for (int j = 1; j <= length; ++j) {
      const int dy = RandomInt(2) == 0 ? -j : 0;
      const int dx = RandomInt(2) == 0 ? -j : 0;
      put(replay.glow, px - 1 + dx, py - 1 + dy, c, c, c, 255);
    }
  }
  const int n = int(std::sqrt(double(sparks)));
  auto streak = [&](int l) {
    const float fade = 255.0f / float(l);
    const int x = RandomInt(size);
    for (int j = 1; j <= l; ++j) {
      const uint8_t v = uint8_t(255 - std::nearbyint(double(j) * double(fade)));  // ties to even
      put(replay.streak, x, size - j, v, v, v, v);
    }
  };
  for (int i = 0; i < 3 * n; ++i) streak((size - 1 - RandomInt(spread)) / 4);
  for (int i = 0; i < n * 3 / 2; ++i) streak((size - 1 - RandomInt(spread)) / 2);
  for (int i = 0; i < n; ++i) streak(size - 1 - RandomInt(spread) / 2);
  return replay;
}

TEST_F(LightVolumeTest, TexturesFollowTheGeneratorsDrawsInOrder) {
  struct Case {
    uint64_t seed;
    int size, sparks, length, spread;
  };
  for (const Case c : {Case{7, 16, 5, 4, 5}, Case{99, 32, 30, 6, 9}, Case{1234, 64, 40, 20, 30}}) {
    SCOPED_TRACE(testing::Message() << "seed " << c.seed << " size " << c.size);
    const Replay expected = ReplayTextures(c.seed, c.size, c.sparks, c.length, c.spread);
    SeedRandom(c.seed);
    LightVolume* volume =
        LightVolume::Create(c.size, c.sparks, c.length, c.spread, 4, false, RandomInt);
    EXPECT_EQ(Bytes(*volume->GlowTexture), expected.glow);
    EXPECT_EQ(Bytes(*volume->StreakTexture), expected.streak);
    // Nothing else drew from the generator: the next draw matches too.
    const int next = RandomInt(1 << 30);
    ReplayTextures(c.seed, c.size, c.sparks, c.length, c.spread);
    EXPECT_EQ(next, RandomInt(1 << 30));
    volume->Free();
  }
}

TEST_F(LightVolumeTest, ShowSizedTexturesHoldOnlySparksAndStreaksOfTheirRanges) {
  SeedRandom(20240611);
  LightVolume* volume = LightVolume::Create(256, 1500, 20, 30, 30, true, RandomInt);
  EXPECT_EQ(volume->TextureSize, 256);
  EXPECT_EQ(volume->SparkCount, 1500);
  EXPECT_EQ(volume->SparkLength, 20);
  EXPECT_EQ(volume->Spread, 30);
  EXPECT_EQ(volume->LayerCount, 30);

  // Glow: transparent black where no spark landed, else an opaque grey of
  // brightness 255 - Random(30).
  const std::vector<uint8_t> glow = Bytes(*volume->GlowTexture);
  int lit = 0;
  for (size_t p = 0; p < glow.size(); p += 4) {
    if (glow[p + 3] == 0) {
      ASSERT_EQ(glow[p] | glow[p + 1] | glow[p + 2], 0) << "pixel " << p / 4;
      continue;
    }
    ++lit;
    ASSERT_EQ(glow[p + 3], 255);
    ASSERT_EQ(glow[p], glow[p + 1]);
    ASSERT_EQ(glow[p], glow[p + 2]);
    ASSERT_GE(glow[p], 226);
  }
  EXPECT_GT(lit, 5000);  // 1500 sparks of up to 20 pixels, many overlapping
  EXPECT_LT(lit, 256 * 256 / 2);

  // Streaks: each starts at the bottom row; a streak of length L lights
  // L - 1 rows (its top row fades to 0, and may cut an earlier streak of the
  // column). So the highest lit row of a column belongs to its longest streak,
  // and that length must be a short (56..63), medium (113..127) or long
  // (241..255) one.
  const DynamicTexture& streak = *volume->StreakTexture;
  int classes[3] = {0, 0, 0};
  for (int x = 0; x < 256; ++x) {
    int height = 0;
    for (int y = 0; y < 256; ++y) {
      int32_t pixel[4];
      GetPixel(streak.Image, x, y, pixel);
      ASSERT_TRUE(pixel[0] == pixel[1] && pixel[1] == pixel[2] && pixel[2] == pixel[3]);
      if (pixel[3] != 0 && height == 0) height = 256 - y;
    }
    if (height == 0) continue;
    const int length = height + 1;
    if (length >= 56 && length <= 63) {
      ++classes[0];
    } else if (length >= 113 && length <= 127) {
      ++classes[1];
    } else if (length >= 241 && length <= 255) {
      ++classes[2];
    } else {
      ADD_FAILURE() << "column " << x << " lit by a streak of length " << length;
    }
  }
  // 38 long streaks; short and medium ones show wherever no longer one fell.
  EXPECT_GT(classes[0], 0);
  EXPECT_GT(classes[1], 0);
  EXPECT_GT(classes[2], 20);
  EXPECT_LE(classes[2], 38);

  // Each texture made once and uploaded once: names 1 -> 2 and 3 -> 4, both
  // with mip chains here.
  EXPECT_EQ(volume->GlowTexture->TextureId, 2u);
  EXPECT_EQ(volume->StreakTexture->TextureId, 4u);
  EXPECT_EQ(RecordingGl::Calls("gluBuild2DMipmaps").size(), 4u);
  RecordingGl::Clear();
  volume->Free();
  ExpectCalls(RecordingGl::Log(), {{"glDeleteTextures", {1, 4}}, {"glDeleteTextures", {1, 2}}});
}

// [SECTION] drawing

using Vec = std::vector<double>;

Vec Add(const double c[3], const Vec& d, double times = 1) {
  return {c[0] + times * d[0], c[1] + times * d[1], c[2] + times * d[2]};
}

// What Draw must send for these corners: layers moved by i x step, walls
// reaching to the corners moved by direction.
std::vector<ExpectedCall> DrawCalls(const double* corners[4], const Vec& step, const Vec& direction,
                                    const Vec& color, int layers, GLuint glow, GLuint streak) {
  const double quad[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  std::vector<ExpectedCall> calls = {{"glEnable", {GL_TEXTURE_2D}},
                                     {"glBindTexture", {GL_TEXTURE_2D, double(glow)}},
                                     {"glBegin", {GL_QUADS}},
                                     {"glNormal3f", {0, 0, 1}}};
  for (int i = 0; i <= layers; ++i) {
    calls.push_back({"glColor4d", {color[0], color[1], color[2], color[3] - double(i) / layers}});
    for (int k = 0; k < 4; ++k) {
      calls.push_back({"glTexCoord2f", {quad[k][0], quad[k][1]}});
      calls.push_back({"glVertex3d", Add(corners[k], step, i)});
    }
  }
  calls.push_back({"glEnd", {}});
  calls.push_back({"glBindTexture", {GL_TEXTURE_2D, double(streak)}});
  calls.push_back({"glColor4d", color});
  calls.push_back({"glBegin", {GL_QUADS}});
  struct Corner {
    int index;
    bool far;
    double s, t;
  };
  struct Wall {
    Vec normal;
    Corner corners[4];
  };
  const Wall walls[4] = {
      {{0, 1, 0}, {{0, false, 1, 1}, {1, false, 0, 1}, {1, true, 0, 0}, {0, true, 1, 0}}},
      {{0, -1, 0}, {{1, false, 0, 1}, {2, false, 1, 1}, {2, true, 1, 0.1}, {1, true, 0, 0.1}}},
      {{-1, 0, 0}, {{2, false, 0, 1}, {3, false, 1, 1}, {3, true, 1, 0.1}, {2, true, 0, 0.1}}},
      {{1, 0, 0}, {{3, false, 1, 1}, {0, false, 0, 1}, {0, true, 0, 0.1}, {3, true, 1, 0.1}}}};
  for (const Wall& wall : walls) {
    calls.push_back({"glNormal3f", wall.normal});
    for (const Corner& corner : wall.corners) {
      calls.push_back({"glTexCoord2f", {corner.s, corner.t}});
      calls.push_back({"glVertex3d", Add(corners[corner.index], direction, corner.far ? 1 : 0)});
    }
  }
  calls.push_back({"glEnd", {}});
  calls.push_back({"glDisable", {GL_TEXTURE_2D}});
  return calls;
}

TEST_F(LightVolumeTest, DrawsFadingLayersAndWallsAndMovesLayersOnlyOnUpdateStep) {
  LightVolume* volume = LightVolume::Create(16, 10, 3, 30, 30, true, RandomInt);
  const double c1[3] = {-1, -1, 0}, c2[3] = {1, -1, 0}, c3[3] = {1, 1, 0.5}, c4[3] = {-1, 1, 0};
  const double* corners[4] = {c1, c2, c3, c4};
  const Vec color = {0.6f, 0.3f, 0.0f, 1.0f};
  const GLuint glow = volume->GlowTexture->TextureId;
  const GLuint streak = volume->StreakTexture->TextureId;
  // Step is rounded to single, hence the tolerance.
  constexpr double kTolerance = 1e-6;

  // Zero-filled until set: no direction, no step.
  EXPECT_EQ(volume->Direction[0], 0.0);
  EXPECT_EQ(volume->Step[2], 0.0f);

  volume->SetColor(0.6f, 0.3f, 0.0f, 1.0f);
  volume->SetDirection(0.02f, 0.1f, 0.8f);
  volume->UpdateStep();
  const Vec first = {0.02f, 0.1f, 0.8f};
  const Vec firstStep = {first[0] / 30, first[1] / 30, first[2] / 30};
  RecordingGl::Clear();
  volume->Draw(c1, c2, c3, c4);
  ExpectCalls(RecordingGl::Log(), DrawCalls(corners, firstStep, first, color, 30, glow, streak),
              kTolerance);
  // The last layer: alpha exactly 0 at the full direction's offset.
  const std::vector<GlCall> colours = RecordingGl::Calls("glColor4d");
  EXPECT_EQ(colours[30].args[3], 0.0);
  EXPECT_EQ(colours[1].args[3], 1.0 - 1.0 / 30);

  // A new direction moves the walls at once, the layers only after UpdateStep.
  volume->SetDirection(-0.5f, 0.25f, 2.0f);
  const Vec second = {-0.5, 0.25, 2.0};
  RecordingGl::Clear();
  volume->Draw(c1, c2, c3, c4);
  ExpectCalls(RecordingGl::Log(), DrawCalls(corners, firstStep, second, color, 30, glow, streak),
              kTolerance);

  volume->UpdateStep();
  const Vec secondStep = {second[0] / 30, second[1] / 30, second[2] / 30};
  RecordingGl::Clear();
  volume->Draw(c1, c2, c3, c4);
  ExpectCalls(RecordingGl::Log(), DrawCalls(corners, secondStep, second, color, 30, glow, streak),
              kTolerance);
  volume->Free();
}

}  // namespace
