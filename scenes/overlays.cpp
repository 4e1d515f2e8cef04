// The always-on track procedures: the beat background and the two overlays.
#include "engine/brdTexture.h"
#include "engine/facing_quad.h"
#include "engine/gl.h"
#include "scenes/beat_triggers.h"
#include "scenes/scene_common.h"
#include "scenes/scenes.h"
#include "show/random.h"
#include "show/show_objects.h"
#include "show/show_state.h"

namespace {

void PrepareOverlay(OverlayState& state, Texture* p1, Texture* p2, Texture* p3, Texture* p4) {
  state.Pictures[0] = nullptr;
  state.Pictures[1] = p1;
  state.Pictures[2] = p2;
  state.Pictures[3] = p3;
  state.Pictures[4] = p4;
  state.Armed = false;
  state.Position = RandomInt(100) / 100.0;
  state.Pick = 1;
  state.Mode = kOverlayOff;
}

}  // namespace

void PrepareOverlays() {
  BeatPictures[0] = nullptr;
  BeatPictures[1] = TexPicture01;
  BeatPictures[2] = TexPicture02;
  BeatPictures[3] = TexPicture03;
  BeatArmed = false;
  CurrentPicture = 1;
  // Dirt draws its position first: the order of random draws is part of a run.
  PrepareOverlay(DirtState, TexDirt01, TexDirt02, TexDirt03, TexDirt04);
  PrepareOverlay(BugState, TexBug01, TexBug02, TexBug03, TexBug04);
}

void BeatBackground() {
  // Hysteresis on the bass bin: one beat per rise above 0.95, re-armed only
  // once the level has fallen below 0.5. Thresholds are compared in single
  // precision, like the levels, so a level equal to a threshold never crosses
  // it (0.1 as a double lies below the single nearest to 0.1).
  if (Spectrum[kBassBin] > kBeatAbove && !BeatArmed) {
    CurrentPicture = RandomInt(3) + 1;
    BeatArmed = true;
  }
  if (Spectrum[kBassBin] < kBeatRearmBelow) BeatArmed = false;
  DrawScreenPicture(CurrentBeatPicture(), 0.0, -99.0);
}

void RunOverlay(OverlayState& state) {
  if (state.Mode <= kOverlayOff) return;
  if (Spectrum[kHighBin] > kJumpAbove && !state.Armed) {
    state.Position = RandomInt(100) / 100.0;
    state.Armed = true;
    state.Pick = RandomInt(4) + 1;
  }
  if (Spectrum[kHighBin] < kJumpRearmBelow) state.Armed = false;

  ApplyDefaultView();
  gl.LoadIdentity();
  const auto shift = static_cast<GLfloat>(state.Position - 0.5);
  gl.Translatef(shift, shift, -0.5f);

  gl.Enable(GL_TEXTURE_2D);
  const Texture* picture =
      state.Mode == kOverlayPicked ? state.Pictures[state.Pick] : state.Pictures[state.Mode];
  gl.BindTexture(GL_TEXTURE_2D, picture->TextureId);

  // 0.8 units wide at 0.5 in front of the eye: wider than the view there, so
  // the position decides which corner region the picture covers.
  gl.Color4f(1, 1, 1, 1);
  DrawFacingQuad(0.4f, 0.4f, FirstRow::Top);
  // No blend function of its own: it blends as the scene left it.
  gl.Disable(GL_TEXTURE_2D);
}

void DirtOverlay() {
  RunOverlay(DirtState);
}
void BugOverlay() {
  RunOverlay(BugState);
}
