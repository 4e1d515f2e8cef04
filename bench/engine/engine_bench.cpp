// The engine objects' own cost, each beside the floor it sits on:
//   - Texture::Load of a shipped picture against LoadHwlImage of the same file
//     (the object layer's share of a load);
//   - the alpha-from-itself pass (SetAlpha, CopyAlpha) over a 512 x 512
//     picture against a memcpy of the same bytes;
//   - LightVolume::Create at the show's size against zero-filling its two
//     textures' bytes;
//   - LightVolume::Draw per frame, against HeightMesh::Build of the terrain
//     (which runs once at load time and sends far more vertices).
// GL is a table of empty functions, so the figures are the program's side.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/brdTexture.h"
#include "engine/gl.h"
#include "engine/height_mesh.h"
#include "engine/light_volume.h"
#include "hwl/hwl_decoder.h"
#include "platform/fake/null_gl.h"
#include "show/random.h"

namespace {

const std::string kPicture = std::string(QUILLHAVEN_SOURCE_DIR) + "/data/picture00.hwl";

bool HavePicture(benchmark::State& state) {
  if (std::filesystem::exists(kPicture)) return true;
  state.SkipWithError("the data folder has not been built");
  return false;
}

void BM_TextureLoad(benchmark::State& state) {
  InstallNullGl();
  if (!HavePicture(state)) return;
  for (auto _ : state) {
    Texture* texture = Texture::Load(kPicture.c_str(), 3, false);
    benchmark::DoNotOptimize(texture->Image.Pixels);
    texture->Free();
  }
}
BENCHMARK(BM_TextureLoad)->Unit(benchmark::kMillisecond);

void BM_DecoderAlone(benchmark::State& state) {
  if (!HavePicture(state)) return;
  for (auto _ : state) {
    std::unique_ptr<uint8_t[]> pixels;
    HwlHeader header{};
    benchmark::DoNotOptimize(LoadHwlImage(pixels, header, kPicture, true));
    benchmark::DoNotOptimize(pixels.get());
  }
}
BENCHMARK(BM_DecoderAlone)->Unit(benchmark::kMillisecond);

constexpr int kSide = 512;

void BM_AlphaFromItself(benchmark::State& state) {
  std::vector<uint8_t> bytes(kSide * kSide * 4, 77);
  PixelImage image{kSide, kSide, 4, bytes.data()};
  for (auto _ : state) {
    SetAlpha(image, 255);
    CopyAlpha(image, image);
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(state.iterations() * int64_t(bytes.size()));
}
BENCHMARK(BM_AlphaFromItself);

void BM_MemcpySameBytes(benchmark::State& state) {
  std::vector<uint8_t> from(kSide * kSide * 4, 77), to(kSide * kSide * 4);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), to.size());
    benchmark::DoNotOptimize(to.data());
  }
  state.SetBytesProcessed(state.iterations() * int64_t(to.size()));
}
BENCHMARK(BM_MemcpySameBytes);

void BM_LightVolumeCreate(benchmark::State& state) {
  InstallNullGl();
  SeedRandom(1);
  for (auto _ : state) {
    LightVolume* volume = LightVolume::Create(256, 1500, 20, 30, 30, true, RandomInt);
    benchmark::DoNotOptimize(volume->GlowTexture->Image.Pixels);
    volume->Free();
  }
}
BENCHMARK(BM_LightVolumeCreate)->Unit(benchmark::kMillisecond);

void BM_ZeroFillTwoTextures(benchmark::State& state) {
  for (auto _ : state) {
    std::unique_ptr<uint8_t[]> glow(new uint8_t[256 * 256 * 4]());
    std::unique_ptr<uint8_t[]> streak(new uint8_t[256 * 256 * 4]());
    benchmark::DoNotOptimize(glow.get());
    benchmark::DoNotOptimize(streak.get());
  }
}
BENCHMARK(BM_ZeroFillTwoTextures)->Unit(benchmark::kMillisecond);

void BM_LightVolumeDraw(benchmark::State& state) {
  InstallNullGl();
  SeedRandom(1);
  LightVolume* volume = LightVolume::Create(256, 1500, 20, 30, 30, true, RandomInt);
  volume->SetColor(0.6f, 0.3f, 0.0f, 1.0f);
  volume->SetDirection(0.02f, 0.1f, 0.8f);
  volume->UpdateStep();
  const double c1[3] = {-1, -1, 0}, c2[3] = {1, -1, 0}, c3[3] = {1, 1, 0}, c4[3] = {-1, 1, 0};
  for (auto _ : state) volume->Draw(c1, c2, c3, c4);
  volume->Free();
}
BENCHMARK(BM_LightVolumeDraw);

void BM_HeightMeshBuild(benchmark::State& state) {
  InstallNullGl();
  HeightMesh* mesh = HeightMesh::Create(30, 30, 1.0f);
  for (int i = 1; i <= mesh->VertexCount; ++i) mesh->Heights[i] = float(i % 17) * 0.1f;
  for (auto _ : state) mesh->Build();
  mesh->Free();
}
BENCHMARK(BM_HeightMeshBuild);

}  // namespace
