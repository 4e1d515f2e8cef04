// Plasma sheets: four translucent sheets, each tilted a little further than
// the last, carrying an integer plasma that is repainted into TexPaint every
// frame that is drawn and reddens on loud bass.
#include <cmath>
#include <cstdint>

#include "engine/brdTexture.h"
#include "engine/gl.h"
#include "scenes/beat_triggers.h"
#include "scenes/scene_common.h"
#include "scenes/scenes.h"
#include "scenes/sine_table.h"
#include "show/carried_state.h"
#include "show/random.h"
#include "show/show_objects.h"
#include "show/show_state.h"
#include "show/tracks.h"

namespace {

// Animation phase, in table degrees; 2100 on each entry into the scene. Only
// ever non-negative (grows by one or is redrawn from 0..9999).
int32_t PlasmaPhase = 0;
const Carried carriedPhase(PlasmaPhase);

constexpr int kPlasmaSize = 256;

int32_t Sine(int32_t degrees) {
  return SineTable[degrees % 360];
}

// Paints all of TexPaint from the phase and the bass and uploads it under a
// new name, bound and with its parameters set.
void PaintCanvas() {
  const int32_t p = PlasmaPhase;
  // Column and row terms, computed once each: the pixel is their sum.
  int32_t columns[kPlasmaSize];
  for (int32_t x = 0; x < kPlasmaSize; ++x) {
    columns[x] = 30 * Sine(2 * x + 2 * p) + 20 * Sine(x + p) + 40 * Sine(x / 2 + p / 4);
  }
  // Reddening: green and blue lose up to 16 on full bass, wrapping below 0.
  const int32_t t = static_cast<int32_t>(16 * Spectrum[5]);
  PixelImage& image = TexPaint->Image;
  for (int32_t y = 0; y < kPlasmaSize; ++y) {
    const int32_t row = 30 * Sine(y / 4 + 2 * p) + 20 * Sine(y + p) + 20 * Sine(2 * y + p / 4);
    for (int32_t x = 0; x < kPlasmaSize; ++x) {
      // Bits 10..17 of the 32-bit sum: a negative sum wraps (-1024 gives 255).
      const uint32_t sum = static_cast<uint32_t>(columns[x]) + static_cast<uint32_t>(row);
      const int32_t v = static_cast<int32_t>((sum >> 10) & 0xFF);
      const auto fade = static_cast<uint8_t>(v - t);
      SetPixel(image, x, y, static_cast<uint8_t>(v), fade, fade, static_cast<uint8_t>(255 - v));
    }
  }
  TexPaint->Upload();
}

}  // namespace

void PlasmaSetup() {
  if (!TakeSceneOnce(kPlasmaSceneId)) return;
  ApplyDefaultView();
  BugState.Mode = 2;                // always TexBug02
  DirtState.Mode = kOverlayPicked;  // a dirt picture picked anew on every beat
  PlasmaPhase = 2100;
}

void PlasmaRender() {
  // Only the sheets below sample the canvas, and a drawn frame paints all of
  // it first: an unseen frame leaves both its pixels and its texture as they
  // are. The GL state stays that of a drawn frame: the binding below names
  // the canvas's texture either way, and every upload gives that texture the
  // same parameters.
  if (!FrameUnseen) PaintCanvas();

  gl.LoadIdentity();
  gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  gl.Translatef(0, 0, -8);
  gl.Color4f(1, 1, 1, 0.7f);

  const float now = static_cast<float>(CurrentMs);
  const auto sway = static_cast<GLfloat>(12 * std::sin(static_cast<long double>(now) / 1000));
  gl.Rotatef(sway, 1, 0, 0);
  gl.Rotatef(sway, 0, 1, 0);
  gl.Rotatef(static_cast<GLfloat>(static_cast<long double>(now) / 400), 0, 0, 1);

  gl.Enable(GL_TEXTURE_2D);
  gl.BindTexture(GL_TEXTURE_2D, TexPaint->TextureId);

  // The rotations accumulate: sheet k is tilted k times, and its z offset is
  // taken in its own rotated frame.
  for (int k = 1; k <= 4; ++k) {
    gl.Rotatef(3, 1, 0, 0);
    gl.Rotatef(3, 0, 1, 0);
    gl.Rotatef(-3, 0, 0, 1);
    const auto z = static_cast<GLfloat>(k / 10.0);
    gl.Begin(GL_QUADS);
    gl.TexCoord2f(1, 1);
    gl.Vertex3f(-5, -5, z);
    gl.TexCoord2f(0, 1);
    gl.Vertex3f(5, -5, z);
    gl.TexCoord2f(0, 0);
    gl.Vertex3f(5, 5, z);
    gl.TexCoord2f(1, 0);
    gl.Vertex3f(-5, 5, z);
    gl.End();
  }
  // Texturing stays on and the alpha blend stays set for what follows.
}

void PlasmaAfterSwap() {
  if (Spectrum[kBassBin] < kPlasmaScrambleLevel) {
    ++PlasmaPhase;
  } else {
    PlasmaPhase = RandomInt(10000);  // a strong bass peak scrambles the pattern
  }
}
