// Opening: a stretched backdrop picture with a card floating in front of it
// that comes closer with the bass, and the overlays switched on in stages.
#include "engine/brdTexture.h"
#include "engine/gl.h"
#include "scenes/beat_triggers.h"
#include "scenes/scene_common.h"
#include "scenes/scenes.h"
#include "show/show_objects.h"
#include "show/show_state.h"
#include "show/tracks.h"

namespace {

// The overlays join at kBugJoinsMs and kDirtJoinsMs. A frame exactly on one of
// them changes nothing; the frame after does.
constexpr int32_t kStagesEndMs = 14033;

}  // namespace

void OpeningSetup() {
  if (!TakeSceneOnce(kOpeningSceneId)) return;
  ApplyDefaultView();
  SetOverlayModes(kOverlayOff, kOverlayOff);
}

void OpeningRender() {
  // The backdrop lies in front of the beat background, which therefore never
  // shows during this scene; the framed picture comes closer with the bass.
  DrawBackdrop(TexPicture00);
  DrawFramedPicture(TexPicture001, Spectrum[5]);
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
