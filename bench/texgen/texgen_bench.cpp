// Cost of each texture operation on a 256 x 256 layer, a memcpy of one layer
// as the limit of any whole-layer pass, and the render of a five-program file.
// Times are wall-clock, the time a caller waits: mandelBrot runs on two
// threads (the CPU column is the calling thread's share only).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "texgen/operations.h"
#include "texgen/texgen.h"
#include "texgen/text.h"

namespace {

using namespace texgen;

constexpr int kSize = 256;

// One typical entry per operation: sources 0 and 1 (filled with noise), map
// layer 1, target 4, parameters as a texture program would use them.
const char* const kTypical = R"(program 0
subPlasma(4,16,1,256,true);
sinePlasma(4,0.05,0.08,256);
perlinNoise(4,64,3,256,128,6,true);
particle(4,1);
colorLayer(4,10,20,30);
checkerBoardLayer(4,32,32,1,2,3,200,100,50);
blobsLayer(4,4,12,true);
mandelBrot(4,-2,3,-1.5,3,16);
cellMachine(4,97,30);
addLayers(0,1,4,0.5,0.5);
mulLayers(0,1,4,1,1);
randCombineLayers(0,1,4,0.5,0.5);
minCombineLayers(0,1,4,1,1);
maxCombineLayers(0,1,4,1,1);
xorLayers(0,1,4,1,1);
orLayers(0,1,4,1,1);
andLayers(0,1,4,1,1);
scaleLayerRGB(0,4,1.2,0.9,0.5);
scaleLayerHSV(0,4,1.1,0.9,1);
adjustLayerRGB(0,4,-5,6,7);
adjustLayerHSV(0,4,30,0.1,-10);
sineLayerRGB(0,4,0.02,0.03,0.05);
equalizeRGB(0,4);
stretchRGB(0,4);
invertLayer(0,4);
embossLayer(0,4);
woodLayer(0,4,3);
blurLayer(0,4);
sharpenLayer(0,4);
edgeHLayer(0,4);
edgeVLayer(0,4);
motionBlur(0,4,4);
makeTilable(0,4,16);
medianLayer(0,4);
sineDistort(0,4,0.1,2,0.2,3);
twirlLayer(0,4,3,0.5);
mapDistort(0,1,4,0.1,0.1);
tileLayer(0,4);
noiseDistort(0,4,7,3);
moveDistort(0,4,3,-2);
kaleidLayer(0,4,1);
tunnelDistort(0,4,0.5);
sculptureLayer(0,4);
logPolLayer(0,4);
erodeLayer(0,4);
dilateLayer(0,4);
)";

// This runs once before the timed loop, and the entries of kTypical write only layer 4, so every
// iteration repeats the operation on the same sources.
void FillSources() {
  subPlasma(0, 16, 11, 256, true);
  blobsLayer(1, 5, 8, true);
}

// DoNotOptimize and ClobberMemory keep the copy of 196608 bytes from being dropped or hoisted out
// of the loop, since nothing else reads the destination.
void BM_MemcpyLayer(benchmark::State& state) {
  std::vector<uint8_t> from(kSize * kSize * 3, 7), to(kSize * kSize * 3);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), to.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MemcpyLayer)->Unit(benchmark::kMicrosecond);

// Layers are created at kSize and freed around each call, so each operation starts from freshly
// filled sources and leaves no layers behind for the next one.
void BM_Operation(benchmark::State& state, int32_t opcode, OpParams params) {
  initLayers(kSize, kSize);
  FillSources();
  for (auto _ : state) {
    runOperation(opcode, params);
    benchmark::ClobberMemory();
  }
  freeLayers();
}

// Each iteration reads the program file from disk and renders it into the same pixel buffer. A
// read failure marks the benchmark as errored and ends its loop.
void BM_RenderExample(benchmark::State& state, std::string path) {
  uint32_t* pixels = new uint32_t[kSize * kSize];
  for (auto _ : state) {
    if (renderTextureFile(pixels, path, kSize, kSize, false) != FileResult::Ok) {
      state.SkipWithError("cannot read the program file");
      break;
    }
    benchmark::DoNotOptimize(pixels);
  }
  delete[] pixels;
}

}  // namespace

int main(int argc, char** argv) {
  auto typical = std::make_unique<ProgramSet>();
  std::string error;
  if (!compilePrograms(kTypical, *typical, error)) {
    std::fprintf(stderr, "typical entries: %s\n", error.c_str());
    return 1;
  }
  // kTypical defines only program 0. Each of its entries becomes one benchmark, named op/ followed
  // by the operation's name, with that entry's parameters.
  const LayerProgram& entries = (*typical)[0];
  for (int32_t n = 0; n < entries.count; ++n) {
    const OperationDescriptor* d = findOperation(entries.opcodes[n]);
    benchmark::RegisterBenchmark((std::string("op/") + d->name).c_str(), BM_Operation, d->opcode,
                                 entries.params[n])
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
  }

  // If the file cannot be opened, the text stays empty, and compilePrograms decides whether that
  // is an error.
  std::ifstream file(std::string(QUILLHAVEN_SOURCE_DIR) + "/tests/texgen/fixtures/example.txt");
  std::stringstream text;
  text << file.rdbuf();
  auto example = std::make_unique<ProgramSet>();
  if (!compilePrograms(text.str(), *example, error)) {
    std::fprintf(stderr, "example program: %s\n", error.c_str());
    return 1;
  }
  // The example is compiled here and written back as a program file in the temporary directory, so
  // the render benchmark times renderTextureFile reading from disk.
  const std::string path =
      (std::filesystem::temp_directory_path() / "texgen_bench_example.tex").string();
  writeProgramFile(path, *example);
  benchmark::RegisterBenchmark("render/example_256x256", BM_RenderExample, path)
      ->Unit(benchmark::kMicrosecond)
      ->UseRealTime();

  // Initialize runs after registration and takes the library's own flags out of argc and argv.
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The file is removed only after all benchmarks have run, because BM_RenderExample reads it on
  // every iteration.
  std::filesystem::remove(path);
  return 0;
}
