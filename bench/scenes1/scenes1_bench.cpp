// Per-frame cost of the busiest scenes of the first half of the show, with GL
// replaced by empty functions. The peer in each run is the same frame with
// the column waves of the mosaic recomputed for every tile (what the scene
// avoids), so the saving shows next to the real figure.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "engine/brdParticle.h"
#include "engine/brdTexture.h"
#include "engine/camera.h"
#include "engine/gl.h"
#include "engine/height_mesh.h"
#include "platform/fake/null_gl.h"
#include "runtime/timeline.h"
#include "scenes/scene_common.h"
#include "scenes/scenes.h"
#include "show/random.h"
#include "show/show_objects.h"
#include "show/show_state.h"

namespace {

// Zero-filled objects in the global pointers, as the main program would hold.
struct World {
  Camera camera{};
  Texture pictures[16]{};
  DynamicTexture copy{};
  std::unique_ptr<ParticleBuffer> buffers[4];
  std::unique_ptr<HeightMesh> terrain = std::make_unique<HeightMesh>();

  World() {
    InstallNullGl();
    MainCamera = &camera;
    Texture** all[] = {&TexPicture00, &TexPicture001, &TexPicture01, &TexPicture02, &TexPicture03,
                       &TexNoise01,   &TexFlare,      &TexDirt01,    &TexDirt02,    &TexDirt03,
                       &TexDirt04,    &TexBug01,      &TexBug02,     &TexBug03,     &TexBug04};
    for (size_t k = 0; k < std::size(all); ++k) {
      pictures[k].TextureId = static_cast<GLuint>(k + 1);
      *all[k] = &pictures[k];
    }
    copy.Image.Width = copy.Image.Height = 256;
    TexCopy = &copy;
    ParticleBuffer** slots[] = {&ParticlesA, &ParticlesB, &ParticlesC, &ParticlesD};
    for (int k = 0; k < 4; ++k) {
      buffers[k] = std::make_unique<ParticleBuffer>();
      *slots[k] = buffers[k].get();
    }
    Terrain = terrain.get();
    SeedRandom(1);
    PrepareOverlays();
    SceneId = 0;
    Spectrum[5] = 0.4f;
    Spectrum[203] = 0.3f;
    Spectrum[205] = 0.1f;
  }
};

void BM_MosaicFrame(benchmark::State& state) {
  World world;
  CurrentMs = 37260;
  MosaicSetup();
  for (auto _ : state) {
    MosaicRender();
    ++CurrentMs;
  }
  state.SetItemsProcessed(state.iterations() * 12800);  // quads
}
BENCHMARK(BM_MosaicFrame);

// The peer: the three column sines evaluated for every tile instead of once
// per column and frame, with the same number of GL calls.
void BM_MosaicFramePerTileWaves(benchmark::State& state) {
  World world;
  CurrentMs = 37260;
  constexpr long double kDeg = 3.14159265358979323846L / 180;
  for (auto _ : state) {
    const long double t = CurrentMs;
    gl.Begin(GL_QUADS);
    for (int j = 1; j <= 80; ++j) {
      const long double h = sinl((t / 4 + 4 * j) * kDeg) + sinl((t / 4 + j) * kDeg);
      for (int i = 1; i <= 80; ++i) {
        const long double g = sinl((t / 4 + 6 * i) * kDeg) + sinl((t / 4 + i) * kDeg) +
                              sinl((t / 4 + i) * kDeg) / 1000;
        for (int copy = 0; copy < 2; ++copy) {
          gl.Color4f(1, 1, 1, 0.8f);
          for (int corner = 0; corner < 4; ++corner) {
            gl.TexCoord2f(0, 0);
            gl.Vertex3f(static_cast<GLfloat>(i), static_cast<GLfloat>(j),
                        static_cast<GLfloat>(g + h));
          }
        }
      }
    }
    gl.End();
    ++CurrentMs;
  }
  state.SetItemsProcessed(state.iterations() * 12800);
}
BENCHMARK(BM_MosaicFramePerTileWaves);

void BM_StreamFrame(benchmark::State& state) {
  World world;
  CurrentMs = 27130;
  StreamSetup();
  for (auto _ : state) {
    StreamRender();
    StreamAfterSwap();
    CurrentMs += 16;
  }
  state.SetItemsProcessed(state.iterations() * 350);
}
BENCHMARK(BM_StreamFrame);

void BM_FlyoverFrame(benchmark::State& state) {
  World world;
  CurrentMs = 47408;
  FlyoverSetup();
  for (auto _ : state) {
    FlyoverRender();
    ++CurrentMs;
  }
  state.SetItemsProcessed(state.iterations() * 400);
}
BENCHMARK(BM_FlyoverFrame);

void BM_TubeFrame(benchmark::State& state) {
  World world;
  CurrentMs = 20369;
  TubeSetup();
  for (auto _ : state) {
    TubeRender();
    ++CurrentMs;
  }
}
BENCHMARK(BM_TubeFrame);

}  // namespace

BENCHMARK_MAIN();
