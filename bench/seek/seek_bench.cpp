// A seek to ten moments of each schedule (15 s, 30 s ... 150 s of the show),
// beside drawing every frame up to the same moment, offscreen at 800 x 600
// and 60 fps, on the GL 1.1 path (gl=0) and through the ES 3.0 layer (gl=1),
// fixed (random=0) and shuffled (random=1, seed 1) schedule.
//
// BM_Seek/gl/random/k: a seek to moment k (1..10) from anywhere: the loaded
// state put back, then frames 0 .. k x 900 - 1 passed without drawing.
// BM_DrawTo/gl/random/last: one run from the start that draws every frame
// (each ended with glFinish, so the picture is drawn inside its frame) up to
// moment `last` and notes the time taken when it reaches each moment:
// draw_s_k, draw_cpu_s_k. last is 10, or 2 for a run of minutes instead of
// most of an hour on a busy machine.
// Counters:
//   wall_s    wall-clock seconds
//   cpu_s     CPU seconds of the whole process, llvmpipe's threads included
#include <benchmark/benchmark.h>
#include <time.h>

#include <string>

#include "bench/support/offscreen_show_bench.h"
#include "engine/gl.h"
#include "engine/mp3_decode.h"
#include "runtime/frame_clock.h"
#include "runtime/show_facts.h"
#include "runtime/show_seek.h"

namespace {

constexpr int kFps = 60;
constexpr int kMoments = 10;
constexpr int32_t kMomentStepMs = 15000;

DecodedAudio soundtrack;
bench::LoadedShow* loaded = nullptr;  // main's: freed before the process exits
OffscreenShow* show = nullptr;

void EnsureShow(int api, bool random) {
  show = &loaded->Get(api == 1 ? HeadlessGl::Es3 : HeadlessGl::Legacy,
                      OffscreenShowSettings{800, 600, random, 1});
}

double WallSeconds() {
  return bench::ClockSeconds(CLOCK_MONOTONIC);
}

double ProcessSeconds() {
  return bench::ClockSeconds(CLOCK_PROCESS_CPUTIME_ID);
}

int64_t MomentFrame(int k) {
  return FirstFrameAt(k * kMomentStepMs, kFps);
}

void BM_Seek(benchmark::State& state) {
  const int api = static_cast<int>(state.range(0));
  EnsureShow(api, state.range(1) != 0);
  const int64_t target = MomentFrame(static_cast<int>(state.range(2)));
  double wall = 0, cpu = 0;
  for (auto _ : state) {
    const double wallStart = WallSeconds();
    const double cpuStart = ProcessSeconds();
    RestoreLoadedSnapshot();
    show->Seek(kFps, 0, target);
    gl.Finish();
    cpu += ProcessSeconds() - cpuStart;
    wall += WallSeconds() - wallStart;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["wall_s"] = wall / n;
  state.counters["cpu_s"] = cpu / n;
}

void BM_DrawTo(benchmark::State& state) {
  const int api = static_cast<int>(state.range(0));
  EnsureShow(api, state.range(1) != 0);
  const int last = static_cast<int>(state.range(2));
  for (auto _ : state) {
    RestoreLoadedSnapshot();
    const double wallStart = WallSeconds();
    const double cpuStart = ProcessSeconds();
    int k = 1;
    for (int64_t frame = 0; k <= last; ++frame) {
      if (frame == MomentFrame(k)) {
        state.counters["draw_s_" + std::to_string(k)] = WallSeconds() - wallStart;
        state.counters["draw_cpu_s_" + std::to_string(k)] = ProcessSeconds() - cpuStart;
        ++k;
      }
      show->DrawFrame(FrameTimeMs(frame, kFps));
      gl.Finish();
    }
  }
}

void SeekArguments(benchmark::internal::Benchmark* b) {
  for (int api : {0, 1}) {
    for (int random : {0, 1}) {
      for (int k = 1; k <= kMoments; ++k) b->Args({api, random, k});
    }
  }
}

// A seek is the same work every time: one run of each says its cost.
BENCHMARK(BM_Seek)->Apply(SeekArguments)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawTo)
    ->ArgsProduct({{0, 1}, {0, 1}, {2, kMoments}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  if (DecodeMp3File(kSoundtrackPath, 44100, soundtrack) != Mp3Status::Ok) return 1;
  bench::LoadedShow shows(soundtrack);
  loaded = &shows;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
