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

// Edges of the tiles for one growth, in GL floats: lower[n] = 0.1 n - 0.05 -
// grow and upper[n] = 0.1 n + 0.05 + grow, evaluated in long double and
// rounded once, exactly as per vertex, but once per frame for all 80 rows and
// columns (the same table serves x and y).
struct TileEdges {
  GLfloat lower[kTiles + 1];
  GLfloat upper[kTiles + 1];

  explicit TileEdges(long double grow) {
    for (int n = 1; n <= kTiles; ++n) {
      const long double centre = 0.1L * n;
      lower[n] = static_cast<GLfloat>(centre - 0.05L - grow);
      upper[n] = static_cast<GLfloat>(centre + 0.05L + grow);
    }
  }
};

// Texture coordinate n / 80 of a row or column border.
struct TileBorders {
  GLfloat at[kTiles + 1];

  TileBorders() {
    for (int n = 0; n <= kTiles; ++n) at[n] = static_cast<GLfloat>(n / 80.0L);
  }
};

// One tile around (0.1 i, 0.1 j) with the given edges. Its left edge lies at
// depth g + h, its right edge at h: a ramp tilted by the column wave alone.
// The texture window runs from row j/80 at the lower edge to (j - 1)/80 at
// the upper one.
void Tile(int i, int j, GLfloat leftDepth, GLfloat rightDepth, const TileEdges& edges,
          const TileBorders& borders) {
  const GLfloat s0 = borders.at[i - 1], s1 = borders.at[i];
  const GLfloat t0 = borders.at[j - 1], t1 = borders.at[j];
  gl.TexCoord2f(s0, t1);
  gl.Vertex3f(edges.lower[i], edges.lower[j], leftDepth);
  gl.TexCoord2f(s1, t1);
  gl.Vertex3f(edges.upper[i], edges.lower[j], rightDepth);
  gl.TexCoord2f(s1, t0);
  gl.Vertex3f(edges.upper[i], edges.upper[j], rightDepth);
  gl.TexCoord2f(s0, t0);
  gl.Vertex3f(edges.lower[i], edges.upper[j], leftDepth);
}

const TileBorders borders;

// Every tile and its breathing copy, at time t; inside Begin and End.
void DrawTiles(long double t) {
  const long double bass = Spectrum[5];
  const long double swell = Spectrum[205];
  // Breathing copy: -0.1..0.1, sometimes smaller than its tile (radians).
  const long double breath = sinl(t / 1000) / 10;

  // The column wave depends only on the column: once per frame, not per tile.
  double columnWave[kTiles + 1];
  for (int i = 1; i <= kTiles; ++i) columnWave[i] = WaveOfColumn(t, i, bass);
  const TileEdges tileEdges(swell);
  const TileEdges copyEdges(breath);

  for (int j = 1; j <= kTiles; ++j) {
    const double h = WaveOfRow(t, j, bass);
    const auto rightDepth = static_cast<GLfloat>(static_cast<long double>(h));
    for (int i = 1; i <= kTiles; ++i) {
      const auto leftDepth = static_cast<GLfloat>(static_cast<long double>(columnWave[i]) + h);
      gl.Color4f(1, 1, 1, 0.8f);
      Tile(i, j, leftDepth, rightDepth, tileEdges, borders);
      gl.Color4f(1, 1, 1, 0.2f);
      Tile(i, j, leftDepth, rightDepth, copyEdges, borders);
    }
  }
}

// What DrawTiles leaves current, without the tiles: the copies' colour and
// the texture coordinate of the last copy's last corner (tile 80, 80).
void LeaveTilesCurrentValues() {
  gl.Color4f(1, 1, 1, 0.2f);
  gl.TexCoord2f(borders.at[kTiles - 1], borders.at[kTiles - 1]);
}

}  // namespace

void MosaicSetup() {
  if (!TakeSceneOnce(kMosaicSceneId)) return;
  ApplyDefaultView();
  SetOverlayModes(4, 4);
}

void MosaicRender() {
  const long double t = CurrentMs;

  gl.LoadIdentity();
  gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  gl.Translatef(-4.2f, -4.0f, -4.0f);
  gl.Rotatef(static_cast<GLfloat>(15 * sinl(t / 1500)), 0, 0, 1);
  gl.Rotatef(static_cast<GLfloat>(5 * sinl(t / 1600)), 1, 0, 0);

  gl.Enable(GL_TEXTURE_2D);
  gl.BindTexture(GL_TEXTURE_2D, CurrentBeatPicture()->TextureId);
  // The tiles are pixels alone; an unseen frame leaves only their current
  // colour and texture coordinate behind.
  if (FrameUnseen) {
    LeaveTilesCurrentValues();
  } else {
    gl.Begin(GL_QUADS);
    DrawTiles(t);
    gl.End();
  }

  ScreenGlowPass(1);
}

void MosaicAfterSwap() {}
