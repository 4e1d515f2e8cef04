// Light beams: fourteen copies of one light shaft fanned around the viewer in
// 45 degree steps, each an opaque depth-writing square with the light volume
// glowing out of it, under a slowly swaying camera.
#include <cmath>

#include "engine/camera.h"
#include "engine/gl.h"
#include "engine/light_volume.h"
#include "scenes/scene_common.h"
#include "scenes/scenes.h"
#include "show/carried_state.h"
#include "show/show_objects.h"
#include "show/show_state.h"
#include "show/tracks.h"

namespace {

// The square every beam starts from; stored by the setup, never changed.
double BeamCorners[4][3];
const Carried carriedCorners(BeamCorners);

void DrawBeam() {
  // Opaque and depth-writing; texturing is off, so the quad takes the current
  // colour.
  gl.Disable(GL_BLEND);
  gl.Enable(GL_DEPTH_TEST);
  gl.Begin(GL_QUADS);
  const GLfloat coords[4][2] = {{1, 1}, {0, 1}, {0, 0.1f}, {1, 0.1f}};
  for (int c = 0; c < 4; ++c) {
    gl.TexCoord2f(coords[c][0], coords[c][1]);
    gl.Vertex3d(BeamCorners[c][0], BeamCorners[c][1], BeamCorners[c][2]);
  }
  gl.End();
  // The glow is blended over the square without depth testing.
  gl.Disable(GL_DEPTH_TEST);
  gl.Enable(GL_BLEND);
  MainLightVolume->Draw(BeamCorners[0], BeamCorners[1], BeamCorners[2], BeamCorners[3]);
}

}  // namespace

void BeamsSetup() {
  if (!TakeSceneOnce(kBeamsSceneId)) return;
  ApplyDefaultView();
  BugState.Mode = kOverlayPicked;
  DirtState.Mode = 1;  // always TexDirt01
  const double corners[4][3] = {{-1, -1, 2.3}, {1, -1, 2.3}, {1, 1, 2.3}, {-1, 1, 2.3}};
  for (int c = 0; c < 4; ++c) {
    for (int k = 0; k < 3; ++k) BeamCorners[c][k] = corners[c][k];
  }
}

void BeamsRender() {
  // The projection is the swaying camera the previous after-swap applied.
  gl.LoadIdentity();
  gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

  // No matrix is reset between beams: every turn adds to the last.
  for (int i = 0; i < 8; ++i) {  // a full circle about x, in amber
    gl.Rotatef(45, 1, 0, 0);
    gl.Color4f(0.3f, 0.2f, 0.05f, 1);
    DrawBeam();
  }
  gl.Rotatef(90, 0, 0, 1);
  // From here on no colour is set: the squares keep the colour the light
  // volume's drawing left current, its own.
  for (int i = 0; i < 3; ++i) {
    gl.Rotatef(45, 1, 0, 0);
    DrawBeam();
  }
  gl.Rotatef(45, 1, 0, 0);
  for (int i = 0; i < 3; ++i) {
    gl.Rotatef(45, 1, 0, 0);
    DrawBeam();
  }
  ScreenGlowPass(1);
}

void BeamsAfterSwap() {
  const float now = static_cast<float>(CurrentMs);
  const long double t = now;
  MainCamera->Set(static_cast<float>(3 * std::sin(t / 800)),
                  static_cast<float>(4 * std::sin(t / 1200)),
                  static_cast<float>(2 * std::sin(t / 2000) - 5), 0, 0, -1, 0, 1, 0);
  MainCamera->Apply();

  // The volume takes the direction computed on the previous frame; the new
  // one is only stored below.
  MainLightVolume->SetDirection(static_cast<float>(LightDirection[0]),
                                static_cast<float>(LightDirection[1]),
                                static_cast<float>(LightDirection[2]));
  MainLightVolume->UpdateStep();
  LightDirection[0] = static_cast<double>(std::sin(t / 1000) / 3 * Spectrum[5]);
  LightDirection[1] = static_cast<double>(std::cos(t / 1000) / 3 * Spectrum[5]);
}
