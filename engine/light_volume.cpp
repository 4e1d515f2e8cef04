#include "engine/light_volume.h"

#include <cmath>

#include "engine/brdTexture.h"
#include "engine/gl.h"

namespace {

void Clear(DynamicTexture& texture, int size) {
  for (int x = 0; x < size; ++x) {
    for (int y = 0; y < size; ++y) SetPixel(texture.Image, x, y, 0, 0, 0, 0);
  }
}

// A vertical line from the last row upwards, nearly opaque and bright at the
// bottom and fading to 0 over `length` rows.
void DrawStreak(DynamicTexture& texture, int size, int length, RandomDraw random) {
  const float fade = 255.0f / static_cast<float>(length);  // single, as stored
  const int x = random(size);
  for (int j = 1; j <= length; ++j) {
    // j x fade carried in extended precision, then rounded ties-to-even.
    const auto v = static_cast<uint8_t>(
        255 - static_cast<int>(std::nearbyint(static_cast<long double>(j) * fade)));
    SetPixel(texture.Image, x, size - j, v, v, v, v);
  }
}

void Vertex(const double c[3]) {
  gl.Vertex3d(c[0], c[1], c[2]);
}

// Corner c moved by `times` x offset, in extended precision.
void VertexMoved(const double c[3], long double times, const float offset[3]) {
  gl.Vertex3d(static_cast<double>(c[0] + times * offset[0]),
              static_cast<double>(c[1] + times * offset[1]),
              static_cast<double>(c[2] + times * offset[2]));
}

void VertexPlus(const double c[3], const double d[3]) {
  gl.Vertex3d(c[0] + d[0], c[1] + d[1], c[2] + d[2]);
}

}  // namespace

// The order of the random draws below is part of the picture: the same
// seed must give the same textures.
LightVolume* LightVolume::Create(int textureSize, int sparkCount, int sparkLength, int spread,
                                 int layerCount, bool glowMipmapped, RandomDraw random) {
  LightVolume* volume = new LightVolume{};
  volume->TextureSize = textureSize;
  volume->SparkCount = sparkCount;
  volume->SparkLength = sparkLength;
  volume->Spread = spread;
  volume->LayerCount = layerCount;
  const int size = textureSize;

  volume->GlowTexture = DynamicTexture::Create(size, size, 4, glowMipmapped);
  DynamicTexture& glow = *volume->GlowTexture;
  Clear(glow, size);
  for (int spark = 0; spark < sparkCount; ++spark) {
    const auto c = static_cast<uint8_t>(255 - random(spread));
    const int px = random(size + 1);
    const int py = random(size + 1);
    // Each step lands on one of (px-1, py-1), (px-1-j, py-1), (px-1, py-1-j)
    // or (px-1-j, py-1-j); y is drawn before x.
    for (int j = 1; j <= sparkLength; ++j) {
      const int y = py + (random(2) - 1) * j - 1;
      const int x = px + (random(2) - 1) * j - 1;
      SetPixel(glow.Image, x, y, c, c, c, 255);
    }
  }
  glow.Upload();

  volume->StreakTexture = DynamicTexture::Create(size, size, 4, true);
  DynamicTexture& streak = *volume->StreakTexture;
  Clear(streak, size);
  int n = static_cast<int>(std::sqrt(static_cast<long double>(sparkCount)));
  if (n > size) n = size - random(size / 20);
  for (int i = 0; i < 3 * n; ++i) {
    DrawStreak(streak, size, (size - 1 - random(spread)) / 4, random);
  }
  const int medium = static_cast<int>(n * 1.5L);
  for (int i = 0; i < medium; ++i) {
    DrawStreak(streak, size, (size - 1 - random(spread)) / 2, random);
  }
  for (int i = 0; i < n; ++i) {
    DrawStreak(streak, size, (size - 1) - random(spread) / 2, random);
  }
  streak.Upload();
  return volume;
}

void LightVolume::SetColor(float r, float g, float b, float a) {
  Color[0] = r;
  Color[1] = g;
  Color[2] = b;
  Color[3] = a;
}

void LightVolume::SetDirection(float x, float y, float z) {
  Direction[0] = x;
  Direction[1] = y;
  Direction[2] = z;
}

void LightVolume::UpdateStep() {
  for (int i = 0; i < 3; ++i) {
    Step[i] = static_cast<float>(static_cast<long double>(Direction[i]) / LayerCount);
  }
}

void LightVolume::Draw(const double c1[3], const double c2[3], const double c3[3],
                       const double c4[3]) {
  const double* corners[4] = {c1, c2, c3, c4};
  static constexpr float kQuadCoords[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

  gl.Enable(GL_TEXTURE_2D);
  gl.BindTexture(GL_TEXTURE_2D, GlowTexture->TextureId);
  gl.Begin(GL_QUADS);
  gl.Normal3f(0, 0, 1);
  gl.Color4d(Color[0], Color[1], Color[2], Color[3]);
  for (int k = 0; k < 4; ++k) {
    gl.TexCoord2f(kQuadCoords[k][0], kQuadCoords[k][1]);
    Vertex(corners[k]);
  }
  // The layers use Step, which follows Direction only through UpdateStep.
  for (int i = 1; i <= LayerCount; ++i) {
    gl.Color4d(Color[0], Color[1], Color[2],
               static_cast<double>(Color[3] - static_cast<long double>(i) / LayerCount));
    for (int k = 0; k < 4; ++k) {
      gl.TexCoord2f(kQuadCoords[k][0], kQuadCoords[k][1]);
      VertexMoved(corners[k], i, Step);
    }
  }
  gl.End();

  // Walls run from each edge of the base quad to the same edge moved by the
  // full Direction; t = 1 at the base, where the streaks are brightest.
  struct WallVertex {
    int corner;  // index into corners
    bool moved;  // + Direction
    float s, t;
  };
  struct Wall {
    float normal[3];
    WallVertex vertices[4];
  };
  static constexpr Wall kWalls[4] = {
      {{0, 1, 0}, {{0, false, 1, 1}, {1, false, 0, 1}, {1, true, 0, 0}, {0, true, 1, 0}}},
      {{0, -1, 0}, {{1, false, 0, 1}, {2, false, 1, 1}, {2, true, 1, 0.1f}, {1, true, 0, 0.1f}}},
      {{-1, 0, 0}, {{2, false, 0, 1}, {3, false, 1, 1}, {3, true, 1, 0.1f}, {2, true, 0, 0.1f}}},
      {{1, 0, 0}, {{3, false, 1, 1}, {0, false, 0, 1}, {0, true, 0, 0.1f}, {3, true, 1, 0.1f}}},
  };
  gl.BindTexture(GL_TEXTURE_2D, StreakTexture->TextureId);
  gl.Color4d(Color[0], Color[1], Color[2], Color[3]);
  gl.Begin(GL_QUADS);
  for (const Wall& wall : kWalls) {
    gl.Normal3f(wall.normal[0], wall.normal[1], wall.normal[2]);
    for (const WallVertex& v : wall.vertices) {
      gl.TexCoord2f(v.s, v.t);
      if (v.moved) {
        VertexPlus(corners[v.corner], Direction);
      } else {
        Vertex(corners[v.corner]);
      }
    }
  }
  gl.End();
  gl.Disable(GL_TEXTURE_2D);
}

void LightVolume::Free() {
  StreakTexture->Free();
  GlowTexture->Free();
  delete this;
}
