// Wave mosaic: the beat picture cut into 80 x 80 tiles, each a small ramp
// tilted by a column wave and lifted by a row wave, with a faint breathing
// copy of every tile and the screen glow pass on top.
#include <cmath>

#include "engine/brdTexture.h"
#include "engine/camera.h"
#include "engine/gl.h"
#include "scenes/scene_common.h"
#include "scenes/scenes.h"
#include "show/show_state.h"
#include "show/tracks.h"

namespace {

constexpr int kTiles = 80;  // per row and per column

// Wave value of one row or column, in double precision: two travelling waves
// plus a tiny third (degrees), lifted by the bass level.
double WaveOfRow(long double t, int j, long double bass) {
  const long double a = t / 4 + 4 * j;
  const long double b = t / 4 + j;
  const long double c = static_cast<long double>(j) / 4 + t / 4;
  return static_cast<double>(sinl(DegToRad(static_cast<double>(a))) +
                             sinl(DegToRad(static_cast<double>(b))) +
                             sinl(DegToRad(static_cast<double>(c))) / 1000 + bass);
}

double WaveOfColumn(long double t, int i, long double bass) {
  const long double a = t / 4 + 6 * i;
  const long double b = t / 4 + i;
  return static_cast<double>(sinl(DegToRad(static_cast<double>(a))) +
                             sinl(DegToRad(static_cast<double>(b))) +
                             sinl(DegToRad(static_cast<double>(b))) / 1000 + bass);
}

// One tile around (0.1 i, 0.1 j), grown by `grow` on every side. Its left
// edge lies at depth g + h, its right edge at h: a ramp tilted by the column
// wave alone. The texture window runs from row j/80 at the lower edge to
// (j - 1)/80 at the upper one.
void Tile(int i, int j, long double g, long double h, long double grow) {
  const long double cx = 0.1L * i, cy = 0.1L * j;
  const auto s0 = static_cast<GLfloat>((i - 1) / 80.0L);
  const auto s1 = static_cast<GLfloat>(i / 80.0L);
  const auto t0 = static_cast<GLfloat>((j - 1) / 80.0L);
  const auto t1 = static_cast<GLfloat>(j / 80.0L);
  gl.TexCoord2f(s0, t1);
  SceneVertex(cx - 0.05L - grow, cy - 0.05L - grow, g + h);
  gl.TexCoord2f(s1, t1);
  SceneVertex(cx + 0.05L + grow, cy - 0.05L - grow, h);
  gl.TexCoord2f(s1, t0);
  SceneVertex(cx + 0.05L + grow, cy + 0.05L + grow, h);
  gl.TexCoord2f(s0, t0);
  SceneVertex(cx - 0.05L - grow, cy + 0.05L + grow, g + h);
}

}  // namespace

void MosaicSetup() {
  if (!TakeSceneOnce(kMosaicSceneId)) return;
  ApplyDefaultView();
  SetOverlayModes(4, 4);
}

void MosaicRender() {
  const long double t = CurrentMs;
  const long double bass = Spectrum[5];
  const long double swell = Spectrum[205];
  // Breathing copy: -0.1..0.1, sometimes smaller than its tile (radians).
  const long double breath = sinl(t / 1000) / 10;

  // The column wave depends only on the column: once per frame, not per tile.
  double columnWave[kTiles + 1];
  for (int i = 1; i <= kTiles; ++i) columnWave[i] = WaveOfColumn(t, i, bass);

  gl.LoadIdentity();
  gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  gl.Translatef(-4.2f, -4.0f, -4.0f);
  gl.Rotatef(static_cast<GLfloat>(15 * sinl(t / 1500)), 0, 0, 1);
  gl.Rotatef(static_cast<GLfloat>(5 * sinl(t / 1600)), 1, 0, 0);

  gl.Enable(GL_TEXTURE_2D);
  gl.BindTexture(GL_TEXTURE_2D, CurrentBeatPicture()->TextureId);
  gl.Begin(GL_QUADS);
  for (int j = 1; j <= kTiles; ++j) {
    const double h = WaveOfRow(t, j, bass);
    for (int i = 1; i <= kTiles; ++i) {
      gl.Color4f(1, 1, 1, 0.8f);
      Tile(i, j, columnWave[i], h, swell);
      gl.Color4f(1, 1, 1, 0.2f);
      Tile(i, j, columnWave[i], h, breath);
    }
  }
  gl.End();

  ScreenGlowPass(1);
}

void MosaicAfterSwap() {}
