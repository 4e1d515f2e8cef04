// Spinning tube: a picture tube tumbling inside a wireframe tube, its length
// pulsing with the bass and the wire tube's radius with bin 10.
#include <cmath>

#include "engine/brdTexture.h"
#include "engine/camera.h"
#include "engine/gl.h"
#include "scenes/scene_common.h"
#include "scenes/scenes.h"
#include "show/carried_state.h"
#include "show/show_state.h"
#include "show/tracks.h"

namespace {

// Set by the setup (the same values every instance), then only read.
double TubeOffset[3] = {};
double TubeHalfLength = 0;
int32_t TubeSegments = 0;
const Carried carriedOffset(TubeOffset);
const Carried carriedHalfLength(TubeHalfLength);
const Carried carriedSegments(TubeSegments);

// Angle of segment i of n in radians.
long double SegmentAngle(int32_t i, int32_t n) {
  return DegToRad(static_cast<double>(360.0L * i / n));
}

}  // namespace

void TubeSetup() {
  if (!TakeSceneOnce(kTubeSceneId)) return;
  ApplyDefaultView();
  SetOverlayModes(3, kOverlayPicked);
  TubeOffset[0] = 0;
  TubeOffset[1] = 0;
  TubeOffset[2] = -4;
  TubeHalfLength = 0.7;
  TubeSegments = 40;
}

void TubeRender() {
  const long double t = CurrentMs;
  const double r = TubeHalfLength;
  const int32_t n = TubeSegments;

  gl.LoadIdentity();
  gl.Translatef(static_cast<GLfloat>(TubeOffset[0]), static_cast<GLfloat>(TubeOffset[1]),
                static_cast<GLfloat>(TubeOffset[2]));
  gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // Angles from absolute time: a second instance continues the tumbling.
  gl.Rotatef(static_cast<GLfloat>(t / 100), 1, 0, 0);
  gl.Rotatef(static_cast<GLfloat>(t / 200), 0, 1, 0);
  gl.Rotatef(static_cast<GLfloat>(t / 300), 0, 0, 1);

  // Picture tube, radius 1. The opening pair (angle 0) keeps the base
  // half-length, so the strip starts with one tapered segment. Texture
  // coordinates run round a unit circle and wrap.
  gl.Enable(GL_TEXTURE_2D);
  gl.BindTexture(GL_TEXTURE_2D, CurrentBeatPicture()->TextureId);
  gl.Color4f(1, 1, 1, 0.8f);
  gl.Begin(GL_TRIANGLE_STRIP);
  gl.TexCoord2f(0, 1);
  SceneVertex(0, 1, r);
  gl.TexCoord2f(0, 1);
  SceneVertex(0, 1, -r);
  const long double h = 1.5L * r + Spectrum[5];
  for (int32_t i = 1; i <= n; ++i) {
    const long double a = SegmentAngle(i, n);
    const auto sa = static_cast<GLfloat>(sinl(a));
    const auto ca = static_cast<GLfloat>(cosl(a));
    gl.TexCoord2f(sa, ca);
    SceneVertex(sinl(a), cosl(a), h);
    gl.TexCoord2f(sa, ca);
    SceneVertex(sinl(a), cosl(a), -h);
  }
  gl.End();
  gl.Disable(GL_TEXTURE_2D);

  // Wire tube: front faces as lines, back faces as points, so the near side
  // is a mesh and the far side a ring of dots.
  gl.PolygonMode(GL_FRONT, GL_LINE);
  gl.PolygonMode(GL_BACK, GL_POINT);
  gl.Color4f(1, 1, 1, 1);
  const long double radius = 1.0L + Spectrum[10];
  gl.Begin(GL_TRIANGLE_STRIP);
  SceneVertex(0, radius, -r);
  SceneVertex(0, radius, r);
  for (int32_t i = 1; i <= n; ++i) {
    const long double a = SegmentAngle(i, n);
    SceneVertex(radius * sinl(a), radius * cosl(a), -r);
    SceneVertex(radius * sinl(a), radius * cosl(a), r);
  }
  gl.End();
  // Everything after this draws filled polygons again.
  gl.PolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

void TubeAfterSwap() {}
