// Triangle swarm: 400 small triangles scattered through a cube tumble in
// front of the viewer, drawn four times over (white wireframe, a line through
// their centres, the beat picture, the flare added with the bass).
#include <cmath>

#include "engine/brdParticle.h"
#include "engine/brdTexture.h"
#include "engine/gl.h"
#include "scenes/scene_common.h"
#include "scenes/scenes.h"
#include "show/random.h"
#include "show/show_objects.h"
#include "show/show_state.h"
#include "show/tracks.h"

namespace {

constexpr int kTriangles = 400;  // ParticlesA Items[1..400]
// Height of the picture band a triangle shows; the band moves on once a second.
constexpr double kBandStep = 0.156;

struct TexCoord {
  GLfloat s;
  GLfloat t;
};

// Emits particle i's triangle: centre (x, y, z) from slots 0..2, half-extent
// (ex, ey, ez) from slots 3..5, pushed apart in z by the bass level b.
void EmitTriangle(const Particle& particle, float b, const TexCoord (&coords)[3]) {
  const float x = particle.Slots[0], y = particle.Slots[1], z = particle.Slots[2];
  const float ex = particle.Slots[3], ey = particle.Slots[4], ez = particle.Slots[5];
  // Three-term depths are summed wide and rounded once, as extended
  // intermediates would be.
  const auto raised = static_cast<GLfloat>(static_cast<double>(z) + ez + b);
  const auto lowered = static_cast<GLfloat>(static_cast<double>(z) - ez - b);
  gl.TexCoord2f(coords[0].s, coords[0].t);
  gl.Vertex3f(x - ex, y - ey, raised);
  gl.TexCoord2f(coords[1].s, coords[1].t);
  gl.Vertex3f(x + ex, y - ey, lowered);
  gl.TexCoord2f(coords[2].s, coords[2].t);
  gl.Vertex3f(x + ex, y + ey, raised);
}

void EmitSwarm(GLfloat alpha, float b, const TexCoord (&coords)[3]) {
  gl.Begin(GL_TRIANGLES);
  for (int i = 1; i <= kTriangles; ++i) {
    gl.Color4f(1, 1, 1, alpha);
    EmitTriangle(ParticlesA->Items[i], b, coords);
  }
  gl.End();
}

GLfloat SinF(double radians) {
  return static_cast<GLfloat>(std::sin(radians));
}

}  // namespace

void SwarmSetup() {
  if (!TakeSceneOnce(kSwarmSceneId)) return;
  ApplyDefaultView();
  SetOverlayModes(kOverlayOff, kOverlayOff);

  const double now = CurrentMs;
  SceneOffset[0] = 0;
  SceneOffset[1] = 0;
  SceneOffset[2] = -4;
  // Holds only until the first after-swap recomputes the angles.
  SceneAngles[0] = now / 400;
  SceneAngles[1] = now / 400;
  SceneAngles[2] = now / 400;

  // A new cloud on every entry: centres in -4.00..3.99, half-extents in
  // -0.50..0.49, drawn in this order.
  for (int i = 1; i <= kTriangles; ++i) {
    float* slots = ParticlesA->Items[i].Slots;
    for (int k = 0; k < 3; ++k) slots[k] = static_cast<float>(RandomInt(800) / 100.0 - 4);
    for (int k = 3; k < 6; ++k) slots[k] = static_cast<float>(RandomInt(100) / 100.0 - 0.5);
  }
}

void SwarmRender() {
  const float b = Spectrum[5];
  const int32_t now = CurrentMs;
  // Whole seconds: the band steps once per second.
  const double s = (now / 1000) * kBandStep;
  const TexCoord picture[3] = {{0, static_cast<GLfloat>(s)},
                               {1, static_cast<GLfloat>(s)},
                               {1, static_cast<GLfloat>(s - kBandStep)}};

  gl.LoadIdentity();
  gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  gl.Translatef(static_cast<GLfloat>(SceneOffset[0]), static_cast<GLfloat>(SceneOffset[1]),
                static_cast<GLfloat>(SceneOffset[2]));
  gl.Rotatef(static_cast<GLfloat>(SceneAngles[0]), 1, 0, 0);
  gl.Rotatef(static_cast<GLfloat>(SceneAngles[1]), 0, 1, 0);
  gl.Rotatef(static_cast<GLfloat>(SceneAngles[2]), 0, 0, 1);

  // Wireframe; texturing is off here (the background leaves it off).
  gl.PolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  EmitSwarm(0.5f, b, picture);

  // One line through all centres, invisible in silence.
  gl.PolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  gl.Begin(GL_LINE_STRIP);
  gl.Color4f(1, 1, 1, b);
  for (int i = 1; i <= kTriangles; ++i) {
    const float* slots = ParticlesA->Items[i].Slots;
    gl.Vertex3f(slots[0], slots[1], slots[2] + b);
  }
  gl.End();

  gl.Color4f(1, 1, 1, 1);
  gl.Enable(GL_TEXTURE_2D);
  gl.BindTexture(GL_TEXTURE_2D, CurrentBeatPicture()->TextureId);
  EmitSwarm(1, b, picture);

  // Flare coordinates follow the time alone, the same for every triangle.
  const double t = now;
  const TexCoord flare[3] = {{SinF((t - 1000) / 400), SinF(t / 700)},
                             {SinF(t / 300), SinF(t / 400)},
                             {SinF(t / 700), SinF((t - 1000) / 400)}};
  gl.BindTexture(GL_TEXTURE_2D, TexFlare->TextureId);
  gl.BlendFunc(GL_SRC_ALPHA, GL_ONE);
  EmitSwarm(b, b, flare);

  // The additive blend stays; texturing off.
  gl.Disable(GL_TEXTURE_2D);
}

void UpdateSceneAngles() {
  // Degrees: 20 per second about x, 10 about y and z. The spectrum plays no part.
  const double now = CurrentMs;
  SceneAngles[0] = now / 50;
  SceneAngles[1] = now / 100;
  SceneAngles[2] = now / 100;
}
