// Opening: a stretched backdrop picture with a card floating in front of it
// that comes closer with the bass, and the overlays switched on in stages.
#include "engine/brdTexture.h"
#include "engine/gl.h"
#include "runtime/show_objects.h"
#include "runtime/show_state.h"
#include "runtime/timeline.h"
#include "scenes/scene_common.h"
#include "scenes/scenes.h"

namespace {

// Music positions at which the overlays join. A frame exactly on one of them
// changes nothing; the frame after does.
constexpr int32_t kBugJoinsMs = 6849;
constexpr int32_t kDirtJoinsMs = 8645;
constexpr int32_t kStagesEndMs = 14033;

}  // namespace

void OpeningSetup() {
  if (!TakeSceneOnce(kOpeningSceneId)) return;
  ApplyDefaultView();
  SetOverlayModes(kOverlayOff, kOverlayOff);
}

void OpeningRender() {
  // Backdrop in 640 x 480 screen space, stretched to 640 x 500: its lowest 20
  // lines fall below the view. It lies in front of the beat background, which
  // therefore never shows during this scene.
  gl.MatrixMode(GL_PROJECTION);
  gl.PushMatrix();
  gl.LoadIdentity();
  gl.Ortho(0, 640, 480, 0, -100, 100);
  gl.MatrixMode(GL_MODELVIEW);
  gl.LoadIdentity();
  gl.Translatef(0, 0, 99);

  gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  gl.Enable(GL_TEXTURE_2D);
  gl.BindTexture(GL_TEXTURE_2D, TexPicture00->TextureId);
  gl.Color4f(1, 1, 1, 1);
  gl.Begin(GL_QUADS);
  gl.Normal3f(0, 0, 1);
  gl.TexCoord2f(0, 0);
  gl.Vertex3f(0, 0, 0);
  gl.TexCoord2f(1, 0);
  gl.Vertex3f(640, 0, 0);
  gl.TexCoord2f(1, 1);
  gl.Vertex3f(640, 500, 0);
  gl.TexCoord2f(0, 1);
  gl.Vertex3f(0, 500, 0);
  gl.End();

  gl.Disable(GL_TEXTURE_2D);
  gl.MatrixMode(GL_PROJECTION);
  gl.PopMatrix();
  gl.MatrixMode(GL_MODELVIEW);
  gl.LoadIdentity();

  // The card, drawn with the default view's perspective (restored by the
  // setup, the background and the overlays). 2.4 x 2.0, centred 0.15 right
  // of the axis, 4 units away at silence and closer by the bass level.
  gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  gl.Translatef(0, -0.3f, -4);
  gl.Color4f(1, 1, 1, 1);
  gl.Enable(GL_TEXTURE_2D);
  gl.BindTexture(GL_TEXTURE_2D, TexPicture001->TextureId);
  const float s = Spectrum[5];
  gl.Begin(GL_QUADS);
  gl.Normal3f(0, 0, 1);
  gl.TexCoord2f(0, 1);
  gl.Vertex3f(-1.05f, -1.0f, s);
  gl.TexCoord2f(1, 1);
  gl.Vertex3f(1.35f, -1.0f, s);
  gl.TexCoord2f(1, 0);
  gl.Vertex3f(1.35f, 1.0f, s);
  gl.TexCoord2f(0, 0);
  gl.Vertex3f(-1.05f, 1.0f, s);
  gl.End();
  gl.Disable(GL_TEXTURE_2D);
}

void OpeningAfterSwap() {
  // Takes effect in the next frame's overlays.
  const int32_t t = CurrentMs;
  if (t < kBugJoinsMs) {
    SetOverlayModes(kOverlayOff, kOverlayOff);
  } else if (t > kBugJoinsMs && t < kDirtJoinsMs) {
    SetOverlayModes(kOverlayOff, kOverlayPicked);
  } else if (t > kDirtJoinsMs && t < kStagesEndMs) {
    SetOverlayModes(2, kOverlayPicked);
  }
  // Exactly on a stage boundary, or from kStagesEndMs on, the modes stay.
}
