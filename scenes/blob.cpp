// Blob scene: the morphing blob tumbles in front of the beat picture, solid
// and once more as white wireframe, its distance pulsing with the bass. It
// draws with depth testing, so it clears the frame and redraws the background.
#include "engine/gl.h"
#include "scenes/blob_mesh.h"
#include "scenes/scene_common.h"
#include "scenes/scenes.h"
#include "show/show_state.h"
#include "show/tracks.h"

void BlobSetup() {
  if (!TakeSceneOnce(kBlobSceneId)) return;
  ApplyDefaultView();
  SetOverlayModes(kOverlayPicked, kOverlayPicked);
  SceneOffset[0] = 0;
  SceneOffset[1] = 0;
  SceneOffset[2] = -1.5;
}

void BlobRender() {
  const float now = static_cast<float>(CurrentMs);

  gl.Enable(GL_TEXTURE_2D);
  gl.Enable(GL_DEPTH_TEST);
  gl.ClearColor(0, 0, 0, 1);
  UpdateBlob();
  // Erases what the background track drew earlier in this frame.
  gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  gl.Disable(GL_DEPTH_TEST);
  gl.Disable(GL_TEXTURE_2D);
  gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // Whatever the background track holds now runs a second time this frame;
  // a beat it takes arms it, so one loud frame changes the picture once.
  BackgroundTrack.At(CurrentMs)();

  gl.Enable(GL_DEPTH_TEST);
  gl.Enable(GL_TEXTURE_2D);

  // A perspective of its own (aspect 1.33, no look-at) instead of the camera.
  gl.MatrixMode(GL_PROJECTION);
  gl.LoadIdentity();
  glu.Perspective(45, 1.33, 0.1, 100);
  gl.MatrixMode(GL_MODELVIEW);
  gl.LoadIdentity();

  gl.Translatef(static_cast<GLfloat>(SceneOffset[0]), static_cast<GLfloat>(SceneOffset[1]),
                static_cast<GLfloat>(SceneOffset[2]));
  const long double t = now;
  gl.Rotatef(static_cast<GLfloat>(30 * t / 1000), 1, 0, 0);
  gl.Rotatef(static_cast<GLfloat>(40 * t / 1000), 0, 1, 0);
  gl.Rotatef(static_cast<GLfloat>(50 * t / 1000), 0, 0, 1);

  gl.Color4f(1, 1, 1, 1);
  DrawBlob();

  // Both passes again as untextured white lines, added with the blend the
  // first DrawBlob left.
  gl.Disable(GL_TEXTURE_2D);
  gl.PolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  gl.Color4f(1, 1, 1, 1);
  DrawBlob();
  gl.PolygonMode(GL_FRONT_AND_BACK, GL_FILL);

  gl.Disable(GL_DEPTH_TEST);
  // Also puts MainCamera back on the default view, restoring its projection.
  ScreenGlowPass(0.5f);
}

void BlobAfterSwap() {
  // Up to half a unit closer on loud bass.
  SceneOffset[2] = Spectrum[5] / 2.0 - 1.5;
}
