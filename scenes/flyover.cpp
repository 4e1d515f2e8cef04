// Terrain flyover: the camera circles above the height field, covered with the
// beat picture and outlined by its own wireframe, with 200 flares above it.
#include <cmath>

#include "engine/brdParticle.h"
#include "engine/brdTexture.h"
#include "engine/camera.h"
#include "engine/gl.h"
#include "engine/height_mesh.h"
#include "scenes/scene_common.h"
#include "scenes/scenes.h"
#include "show/random.h"
#include "show/show_objects.h"
#include "show/show_state.h"
#include "show/tracks.h"

namespace {

constexpr int kFlares = 200;  // particles 1..200 of ParticlesA; they never move

}  // namespace

void FlyoverSetup() {
  if (!TakeSceneOnce(kFlyoverSceneId)) return;
  // The render places the camera itself every frame.
  SetOverlayModes(1, kOverlayOff);
  for (int i = 1; i <= kFlares; ++i) {
    float* v = ParticlesA->Items[i].Slots;
    v[0] = static_cast<float>(RandomInt(3000) / 100.0L);   // 0.00..29.99
    v[1] = static_cast<float>(RandomInt(60) / 10.0L + 1);  // 1.0..6.9
    v[2] = static_cast<float>(RandomInt(3000) / 100.0L);
  }
}

void FlyoverRender() {
  // A circle of radius 14 at height 6 round the middle of the 30 x 30 grid,
  // once every 20 pi seconds of absolute time.
  const long double t = CurrentMs;
  const auto eyeX = static_cast<float>(14.5L + 14 * sinl(t / 10000));
  const auto eyeZ = static_cast<float>(14.5L + 14 * cosl(t / 10000));
  MainCamera->Set(eyeX, 6, eyeZ, 15, 0, 15, 0, 1, 0);
  MainCamera->Apply();

  // Textured terrain, back faces culled.
  gl.LoadIdentity();
  gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  gl.Enable(GL_CULL_FACE);
  gl.Color4f(1, 1, 1, 0.5f);
  gl.Enable(GL_TEXTURE_2D);
  gl.BindTexture(GL_TEXTURE_2D, CurrentBeatPicture()->TextureId);
  gl.CallList(Terrain->DisplayList);
  gl.Disable(GL_TEXTURE_2D);
  gl.Disable(GL_CULL_FACE);

  // Wireframe of the same list, both faces.
  gl.PolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  gl.Color4f(1, 1, 1, 0.2f);
  gl.CallList(Terrain->DisplayList);
  gl.PolygonMode(GL_FRONT_AND_BACK, GL_FILL);

  // Flares in world coordinates (the look-at lives in the projection), two
  // crossed quads each. The additive blend is left for the overlays.
  gl.BlendFunc(GL_SRC_ALPHA, GL_ONE);
  gl.LoadIdentity();
  gl.Enable(GL_TEXTURE_2D);
  gl.BindTexture(GL_TEXTURE_2D, TexFlare->TextureId);
  gl.Color4f(1, 1, 1, 1);
  const long double s = 0.1L + Spectrum[5];
  gl.Begin(GL_QUADS);
  for (int i = 1; i <= kFlares; ++i) {
    const float* v = ParticlesA->Items[i].Slots;
    const long double x = v[0], y = v[1], z = v[2];
    gl.TexCoord2f(0, 1);
    SceneVertex(x - s, y - s, z);
    gl.TexCoord2f(1, 1);
    SceneVertex(x + s, y - s, z);
    gl.TexCoord2f(1, 0);
    SceneVertex(x + s, y + s, z);
    gl.TexCoord2f(0, 0);
    SceneVertex(x - s, y + s, z);

    gl.TexCoord2f(0, 1);
    SceneVertex(x, y - s, z - s);
    gl.TexCoord2f(1, 1);
    SceneVertex(x, y - s, z + s);
    gl.TexCoord2f(1, 0);
    SceneVertex(x, y + s, z + s);
    gl.TexCoord2f(0, 0);
    SceneVertex(x, y + s, z - s);
  }
  gl.End();
  gl.Disable(GL_TEXTURE_2D);
}

void FlyoverAfterSwap() {}
