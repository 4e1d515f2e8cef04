// Greetings: a backdrop, a framed picture bobbing with the bass, and twenty
// cards showing bands of the greetings texture that brighten with the bass
// and jump to new places whenever the music goes quiet. Runs twice in a row
// (two card textures) under one setup.
#include "engine/brdParticle.h"
#include "engine/brdTexture.h"
#include "engine/gl.h"
#include "scenes/beat_triggers.h"
#include "scenes/scene_common.h"
#include "scenes/scenes.h"
#include "show/random.h"
#include "show/show_objects.h"
#include "show/show_state.h"
#include "show/tracks.h"

namespace {

constexpr int kCards = 20;  // ParticlesA Items[1..20], slots 0..2 the centre
// Height of the texture band a card shows; the band moves on once a second.
constexpr double kBandStep = 0.156;

void PlaceCards() {
  // x -2.00..1.99, y -2.00..0.99, z 0.00..0.99, drawn in this order.
  for (int i = 1; i <= kCards; ++i) {
    float* slots = ParticlesA->Items[i].Slots;
    slots[0] = static_cast<float>(RandomInt(400) / 100.0 - 2);
    slots[1] = static_cast<float>(RandomInt(300) / 100.0 - 2);
    slots[2] = static_cast<float>(RandomInt(100) / 100.0);
  }
}

void RenderGreetings(const Texture* cards) {
  const float b = Spectrum[5];
  const int32_t seconds = CurrentMs / 1000;
  const auto s = static_cast<GLfloat>(seconds * kBandStep);
  const auto sNext = static_cast<GLfloat>((seconds - 1) * kBandStep);

  DrawBackdrop(TexPicture00);
  DrawFramedPicture(TexPicture001, b);

  BeginPictureLayer(cards);
  gl.Begin(GL_QUADS);
  gl.Normal3f(0, 0, 1);
  // Alpha b - 0.1: at b <= 0.1 the cards vanish (GL clamps the alpha to 0).
  const auto alpha = static_cast<GLfloat>(b - 0.1);
  for (int i = 1; i <= kCards; ++i) {
    const float* slots = ParticlesA->Items[i].Slots;
    const float x = slots[0], y = slots[1];
    const auto z = static_cast<GLfloat>(static_cast<double>(slots[2]) + b);
    gl.Color4f(1, 1, 1, alpha);
    gl.TexCoord2f(0, s);
    gl.Vertex3f(x - 1, static_cast<GLfloat>(y - 0.25), z);
    gl.TexCoord2f(1, s);
    gl.Vertex3f(x + 1, static_cast<GLfloat>(y - 0.25), z);
    gl.TexCoord2f(1, sNext);
    gl.Vertex3f(x + 1, static_cast<GLfloat>(y + 0.25), z);
    gl.TexCoord2f(0, sNext);
    gl.Vertex3f(x - 1, static_cast<GLfloat>(y + 0.25), z);
  }
  gl.End();
  gl.Disable(GL_TEXTURE_2D);
}

}  // namespace

void GreetingsSetup() {
  if (!TakeSceneOnce(kGreetingsSceneId)) return;
  ApplyDefaultView();
  SetOverlayModes(kOverlayOff, kOverlayOff);
  PlaceCards();
}

void GreetingsRender1() {
  RenderGreetings(TexGreetings01);
}
void GreetingsRender2() {
  RenderGreetings(TexGreetings02);
}

void GreetingsAfterSwap() {
  // Every quiet frame places the cards anew, so they flicker in a quiet
  // passage and are seen only where they stood when the level last rose.
  if (Spectrum[kBassBin] < kGreetingsQuietBelow) PlaceCards();
}
