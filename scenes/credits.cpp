// Credits: the backdrop, a framed picture and a credits card in front of it,
// both bobbing towards the viewer with the bass. Runs twice in a row (two
// credits textures) under one setup, to the end of the show.
#include "engine/brdTexture.h"
#include "engine/gl.h"
#include "scenes/scene_common.h"
#include "scenes/scenes.h"
#include "show/show_objects.h"
#include "show/show_state.h"
#include "show/tracks.h"

namespace {

void RenderCredits(const Texture* card) {
  const float b = Spectrum[5];
  DrawBackdrop(TexPicture00);
  DrawFramedPicture(TexPicture002, b);

  // Same plane as the framed picture, drawn over it; where the card's alpha
  // is low the picture shows through.
  BeginPictureLayer(card);
  gl.Begin(GL_QUADS);
  gl.Normal3f(0, 0, 1);
  gl.TexCoord2f(0, 1);
  gl.Vertex3f(-1, -1, b);
  gl.TexCoord2f(1, 1);
  gl.Vertex3f(1, -1, b);
  gl.TexCoord2f(1, 0);
  gl.Vertex3f(1, 1, b);
  gl.TexCoord2f(0, 0);
  gl.Vertex3f(-1, 1, b);
  gl.End();
  gl.Disable(GL_TEXTURE_2D);
}

}  // namespace

void CreditsSetup() {
  if (!TakeSceneOnce(kCreditsSceneId)) return;
  ApplyDefaultView();
  SetOverlayModes(kOverlayOff, kOverlayOff);
}

void CreditsRender1() {
  RenderCredits(TexCredits01);
}
void CreditsRender2() {
  RenderCredits(TexCredits02);
}

// Nothing to do after the swap; a procedure of its own so the schedule can
// tell the scene apart from an empty slot.
void CreditsAfterSwap() {}
