// A shaft of light: a glowing quad repeated in fading layers along a
// direction, with four streaked walls. Both textures are generated at
// creation from the random draws the caller passes in.
#pragma once

#include <cstdint>

struct DynamicTexture;

// A uniform integer in 0..n-1: the caller's random generator.
using RandomDraw = int (*)(int n);

struct LightVolume {
  float Step[3];        // Direction / LayerCount, refreshed by UpdateStep
  double Direction[3];  // full extent of the shaft
  int32_t SparkCount;
  int32_t SparkLength;
  int32_t Spread;
  int32_t LayerCount;
  int32_t TextureSize;
  double Color[4];
  DynamicTexture* GlowTexture;
  DynamicTexture* StreakTexture;

  static LightVolume* Create(int textureSize, int sparkCount, int sparkLength, int spread,
                             int layerCount, bool glowMipmapped, RandomDraw random);
  void SetColor(float r, float g, float b, float a);
  void SetDirection(float x, float y, float z);
  void UpdateStep();
  // Draws base quad, layers and walls with the caller's blend and depth state.
  void Draw(const double c1[3], const double c2[3], const double c3[3], const double c4[3]);
  void Free();
};
