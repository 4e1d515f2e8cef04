/*
 * Sets the viewport, the projection and the base GL state once the window exists, and loads the
 * loading picture. Each ShowProgress call then clears the screen, draws that picture with a white
 * bar filled to the given fraction, and swaps. LoadingScreenInit must come before any
 * ShowProgress, and FreeLoadingPicture ends the screen.
 */
#include "runtime/loading_screen.h"

#include "engine/brdTexture.h"
#include "engine/brdWinAPI.h"
#include "engine/facing_quad.h"
#include "engine/gl.h"
#include "show/settings.h"

Texture* TexLoading = nullptr;

namespace {
constexpr const char* kLoadingPicture = "data/loading.hwl";
}  // namespace

void LoadingScreenInit() {
  const ProductionSettingsRecord& settings = ProductionSettings;
  gl.Viewport(0, 0, settings.ScreenWidth, settings.ScreenHeight);

  gl.MatrixMode(GL_PROJECTION);
  gl.LoadIdentity();
  // The view uses a 45 degree field, the aspect of the settings' screen, and depths from 0.1 to
  // 100.
  glu.Perspective(45, static_cast<double>(settings.ScreenWidth) / settings.ScreenHeight, 0.1, 100);
  gl.MatrixMode(GL_MODELVIEW);
  gl.LoadIdentity();

  // The base state every scene starts from; nothing later sets the viewport.
  gl.ShadeModel(GL_SMOOTH);
  gl.ClearColor(0, 0, 0, 1);
  gl.ClearDepth(1.0);
  gl.DepthFunc(GL_LEQUAL);
  gl.Hint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  gl.Color4f(1, 1, 1, 0.5f);
  gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  gl.Enable(GL_BLEND);
  gl.Disable(GL_DEPTH_TEST);

  // ShowProgress dereferences TexLoading, so it needs this load first.
  TexLoading = Texture::Load(kLoadingPicture, 3, false);
}

void ShowProgress(double fraction) {
  // For example, a fraction of 0.5 gives right = 0, so the bar covers the left half, from -1 to 0.
  const float right = static_cast<float>(fraction * 2 - 1);  // -1 empty, +1 full

  gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  gl.LoadIdentity();
  // This moves the quad 4 units away and 0.3 down, starting from the identity.
  gl.Translatef(0, -0.3f, -4);

  // Opaque white replaces the base colour's 0.5 alpha, so the picture and the bar draw at full
  // strength.
  gl.Color4f(1, 1, 1, 1);
  gl.Enable(GL_TEXTURE_2D);
  gl.BindTexture(GL_TEXTURE_2D, TexLoading->TextureId);
  DrawFacingQuad(1, 1, FirstRow::Top);
  // Texturing is turned off so that the bar is plain white.
  gl.Disable(GL_TEXTURE_2D);

  // The bar: just below the picture and a little in front of it.
  gl.Begin(GL_QUADS);
  gl.Normal3f(0, 0, 1);
  gl.Vertex3f(-1, -0.75f, 0.1f);
  gl.Vertex3f(right, -0.75f, 0.1f);
  gl.Vertex3f(right, -0.65f, 0.1f);
  gl.Vertex3f(-1, -0.65f, 0.1f);
  gl.End();

  SwapMainBuffers();
}

void FreeLoadingPicture() {
  // With nothing loaded, or a second call, this does nothing.
  if (!TexLoading) return;
  TexLoading->Free();
  TexLoading = nullptr;
}
