// The shared scene state and the two drawing helpers used by several scenes.
#include "scenes/scene_common.h"

#include "engine/brdTexture.h"
#include "engine/camera.h"
#include "engine/facing_quad.h"
#include "engine/gl.h"
#include "show/carried_state.h"
#include "show/settings.h"
#include "show/show_objects.h"
#include "show/show_state.h"

Texture* BeatPictures[4] = {};
int32_t CurrentPicture = 1;
bool BeatArmed = false;

OverlayState DirtState = {};
OverlayState BugState = {};

double SceneOffset[3] = {};
double SceneAngles[3] = {};

namespace {
const Carried carriedPicture(CurrentPicture);
const Carried carriedBeatArmed(BeatArmed);
const Carried carriedDirt(DirtState);
const Carried carriedBug(BugState);
const Carried carriedOffset(SceneOffset);
const Carried carriedAngles(SceneAngles);
}  // namespace

Texture* CurrentBeatPicture() {
  return BeatPictures[CurrentPicture];
}

void SetDefaultView() {
  MainCamera->Set(0, 0, 0, 0, 0, -1, 0, 1, 0);
}

void ApplyDefaultView() {
  SetDefaultView();
  MainCamera->Apply();
}

void BeginScreenSpace() {
  gl.MatrixMode(GL_PROJECTION);
  gl.PushMatrix();
  gl.LoadIdentity();
  gl.Ortho(0, 640, 480, 0, -100, 100);
  gl.MatrixMode(GL_MODELVIEW);
  gl.LoadIdentity();
}

void EndScreenSpace() {
  gl.MatrixMode(GL_PROJECTION);
  gl.PopMatrix();
  gl.MatrixMode(GL_MODELVIEW);
}

void DrawScreenQuad(const Texture* texture, double offsetY, double depth, float height) {
  BeginScreenSpace();
  gl.Translatef(0, static_cast<GLfloat>(offsetY), static_cast<GLfloat>(depth));
  // Blending itself stays as the loading screen left it.
  gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  gl.Enable(GL_TEXTURE_2D);
  gl.BindTexture(GL_TEXTURE_2D, texture->TextureId);
  gl.Color4f(1, 1, 1, 1);
  gl.Begin(GL_QUADS);
  gl.Normal3f(0, 0, 1);
  gl.TexCoord2f(0, 0);
  gl.Vertex3f(0, 0, 0);
  gl.TexCoord2f(1, 0);
  gl.Vertex3f(640, 0, 0);
  gl.TexCoord2f(1, 1);
  gl.Vertex3f(640, height, 0);
  gl.TexCoord2f(0, 1);
  gl.Vertex3f(0, height, 0);
  gl.End();
  gl.Disable(GL_TEXTURE_2D);
  // The modelview keeps the translation; callers that draw on reset it.
  EndScreenSpace();
}

void DrawScreenPicture(const Texture* texture, double offsetY, double depth) {
  DrawScreenQuad(texture, offsetY, depth, 640);
}

void DrawBackdrop(const Texture* texture) {
  DrawScreenQuad(texture, 0, 99, 500);
}

void BeginPictureLayer(const Texture* texture) {
  gl.LoadIdentity();
  gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  gl.Translatef(0, -0.3f, -4);
  gl.Color4f(1, 1, 1, 1);
  gl.Enable(GL_TEXTURE_2D);
  gl.BindTexture(GL_TEXTURE_2D, texture->TextureId);
}

void DrawFramedPicture(const Texture* texture, float z) {
  BeginPictureLayer(texture);
  gl.Begin(GL_QUADS);
  gl.Normal3f(0, 0, 1);
  gl.TexCoord2f(0, 1);
  gl.Vertex3f(-1.05f, -1, z);
  gl.TexCoord2f(1, 1);
  gl.Vertex3f(1.35f, -1, z);
  gl.TexCoord2f(1, 0);
  gl.Vertex3f(1.35f, 1, z);
  gl.TexCoord2f(0, 0);
  gl.Vertex3f(-1.05f, 1, z);
  gl.End();
}

void ScreenGlowPass(float alpha) {
  // The block slides right on strong beats: 0 at silence, 200 pixels at 1.0.
  // The product is taken in extended precision: in single precision a level
  // just below 0.005 would round up to 1 pixel.
  // Below 456 x 256 pixels the block reaches past the frame; that part of it
  // stays TexCopy's zero pixels, transparent black, and adds nothing.
  TexCopy->CopyFromScreen(static_cast<int>(static_cast<long double>(Spectrum[5]) * 200), 0,
                          ProductionSettings.ScreenWidth, ProductionSettings.ScreenHeight);

  ApplyDefaultView();
  gl.LoadIdentity();
  gl.Translatef(0, 0, -3);

  gl.BlendFunc(GL_SRC_ALPHA, GL_ONE);
  gl.Enable(GL_TEXTURE_2D);
  gl.BindTexture(GL_TEXTURE_2D, TexCopy->TextureId);
  gl.Color4f(1, 1, 1, alpha);

  // Slightly overfills the 45 degree view at distance 3.
  DrawFacingQuad(1.8f, 1.4f, FirstRow::Bottom);

  // The additive blend stays for the overlays that follow.
  gl.Disable(GL_TEXTURE_2D);
}

void SceneVertex(long double x, long double y, long double z) {
  gl.Vertex3f(static_cast<GLfloat>(x), static_cast<GLfloat>(y), static_cast<GLfloat>(z));
}
