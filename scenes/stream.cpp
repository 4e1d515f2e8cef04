// Picture stream: four streams of thin textured strips flying from x = 6 to
// x = -6 through a tumbling space, pushed back on peaks of bin 203, with the
// screen glow pass on top.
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

// A particle lives this long, flying 4 units per second from x = 6 to x = -6.
constexpr int32_t kLifeMs = 3000;
constexpr int kStripsABC = 100;
constexpr int kStripsD = 50;

// Particle slots: centre x, y, z and half-extents sx, sy, sz.
enum Slot { kX = 0, kY = 1, kZ = 2, kSx = 3, kSy = 4, kSz = 5 };

// Values are carried in extended precision and rounded to single where they
// are stored in a slot or handed to GL.
struct Stream {
  ParticleBuffer* const* buffer;  // the global pointer, read when used
  int spreadDraw;                 // y and z := RandomInt(spreadDraw) / 100 - spreadShift
  long double spreadShift;
  long double push;          // k: how far a Spectrum[203] peak pushes back along the path
  long double alphaDivisor;  // alpha = 1 - x^2 / alphaDivisor
  float s0, s1, t0, t1;      // texture window
  bool shear;                // corners slide along the diagonal by Spectrum[5]
};

const Stream kStreams[4] = {
    {&ParticlesA, 70, 0.35L, 1.0L, 36, 0, 1, 0, 1, false},
    {&ParticlesB, 100, 0.5L, 1.2L, 36, 0, 1, 0, 1, false},
    {&ParticlesC, 200, 1.0L, 2.0L, 8, 0.7f, 1, 0, 0.2f, true},
    {&ParticlesD, 30, 0.15L, 3.0L, 36, 0, 1, 0, 0.5f, false},
};

// x from the age; the push is a momentary offset that never accumulates.
float FlightX(int32_t t, int32_t birthMs, long double push) {
  return static_cast<float>(6 - static_cast<long double>(t - birthMs) / 250 + push);
}

float Spread(const Stream& stream) {
  return static_cast<float>(RandomInt(stream.spreadDraw) / 100.0L - stream.spreadShift);
}

// y, z, then the sizes, in this order of random draws.
void SpawnRest(const Stream& stream, Particle& p) {
  p.Slots[kY] = Spread(stream);
  p.Slots[kZ] = Spread(stream);
  p.Slots[kSx] = 0.5f;
  p.Slots[kSy] = static_cast<float>(RandomInt(10) / 100.0L);
  p.Slots[kSz] = static_cast<float>(RandomInt(10) / 100.0L);
}

void SpreadOver(const Stream& stream, Particle& p, int32_t t) {
  p.BirthMs = t - RandomInt(kLifeMs);
  p.Slots[kX] = FlightX(t, p.BirthMs, 0);
  SpawnRest(stream, p);
}

void Advance(const Stream& stream, Particle& p, int32_t t, long double level203) {
  if (p.BirthMs + kLifeMs > t) {
    p.Slots[kX] = FlightX(t, p.BirthMs, stream.push * level203);
  } else {
    p.BirthMs = t;
    p.Slots[kX] = 6;
    SpawnRest(stream, p);
  }
}

void DrawStrips(const Stream& stream, int count) {
  const ParticleBuffer& buffer = **stream.buffer;
  const long double e = stream.shear ? Spectrum[5] : 0.0f;
  for (int i = 1; i <= count; ++i) {
    const float* v = buffer.Items[i].Slots;
    const long double x = v[kX], y = v[kY], z = v[kZ];
    const long double sx = v[kSx], sy = v[kSy], sz = v[kSz];
    // A negative alpha at the ends of the path is clamped to 0 by GL.
    gl.Color4f(1, 1, 1, static_cast<GLfloat>(1 - x * x / stream.alphaDivisor));
    gl.TexCoord2f(stream.s0, stream.t0);
    SceneVertex(x - sx - e, y - sy - e, z - sz);
    gl.TexCoord2f(stream.s1, stream.t0);
    SceneVertex(x + sx - e, y - sy - e, z - sz);
    gl.TexCoord2f(stream.s1, stream.t1);
    SceneVertex(x + sx + e, y + sy + e, z + sz);
    gl.TexCoord2f(stream.s0, stream.t1);
    SceneVertex(x - sx + e, y + sy + e, z + sz);
  }
}

}  // namespace

void StreamSetup() {
  if (!TakeSceneOnce(kStreamSceneId)) return;
  const int32_t t = CurrentMs;
  ApplyDefaultView();
  SetOverlayModes(1, 4);
  SceneOffset[0] = 0;
  SceneOffset[1] = 0;
  SceneOffset[2] = -4;
  const auto angle = static_cast<double>(t / 400.0L);
  SceneAngles[0] = SceneAngles[1] = SceneAngles[2] = angle;
  // Spread every strip over its whole path, interleaving A, B and C per index.
  for (int i = 1; i <= kStripsABC; ++i) {
    for (int s = 0; s < 3; ++s) SpreadOver(kStreams[s], (*kStreams[s].buffer)->Items[i], t);
  }
  for (int i = 1; i <= kStripsD; ++i) SpreadOver(kStreams[3], ParticlesD->Items[i], t);
}

void StreamRender() {
  gl.LoadIdentity();
  gl.Translatef(static_cast<GLfloat>(SceneOffset[0]), static_cast<GLfloat>(SceneOffset[1]),
                static_cast<GLfloat>(SceneOffset[2]));
  gl.Rotatef(static_cast<GLfloat>(SceneAngles[0]), 1, 0, 0);
  gl.Rotatef(static_cast<GLfloat>(SceneAngles[1]), 0, 1, 0);
  gl.Rotatef(static_cast<GLfloat>(SceneAngles[2]), 0, 0, 1);

  gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  gl.Enable(GL_TEXTURE_2D);
  gl.BindTexture(GL_TEXTURE_2D, CurrentBeatPicture()->TextureId);
  gl.Begin(GL_QUADS);
  for (int s = 0; s < 3; ++s) DrawStrips(kStreams[s], kStripsABC);
  gl.End();
  gl.BindTexture(GL_TEXTURE_2D, TexNoise01->TextureId);
  gl.Begin(GL_QUADS);
  DrawStrips(kStreams[3], kStripsD);
  gl.End();

  ScreenGlowPass(1);
}

void StreamAfterSwap() {
  const int32_t t = CurrentMs;
  SceneAngles[0] = static_cast<double>(t / 50.0L);
  SceneAngles[1] = static_cast<double>(t / 100.0L);
  SceneAngles[2] = static_cast<double>(t / 100.0L);
  const long double level203 = Spectrum[203];
  for (int i = 1; i <= kStripsABC; ++i) {
    for (int s = 0; s < 3; ++s) Advance(kStreams[s], (*kStreams[s].buffer)->Items[i], t, level203);
  }
  for (int i = 1; i <= kStripsD; ++i) Advance(kStreams[3], ParticlesD->Items[i], t, level203);
}
