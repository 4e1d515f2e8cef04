// Frames per second and CPU time per frame of the show on the GL 1.1 path
// (gl=0) and through the ES 3.0 layer (gl=1), for each segment of the fixed
// schedule (seg=0..18): 90 frames at 60 fps from 100 ms into the segment,
// after an untimed pass over the same frames (llvmpipe compiles its shaders
// for each new state on first use). Each frame ends with glFinish, so the
// picture is drawn inside the frame that asked for it.
// Counters:
//   fps           frames per wall-clock second
//   cpu_ms        CPU time per frame of the drawing thread: the scenes, the
//                 table underneath and the GL driver's front end (ours)
//   process_ms    CPU time per frame of the whole process, llvmpipe's
//                 rasteriser threads included
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <time.h>
#include <unistd.h>

#include <chrono>

#include "bench/support/offscreen_show_bench.h"
#include "engine/gl.h"
#include "engine/mp3_decode.h"
#include "runtime/frame_clock.h"
#include "runtime/timeline.h"
#include "show/segments.h"

namespace {

constexpr int kFps = 60;
constexpr int kFrames = 90;
constexpr int32_t kIntoSegmentMs = 100;

DecodedAudio soundtrack;
bench::LoadedShow* loaded = nullptr;  // main's: freed before the process exits
OffscreenShow* show = nullptr;

void EnsureShow(int api) {
  show = &loaded->Get(api == 1 ? HeadlessGl::Es3 : HeadlessGl::Legacy,
                      OffscreenShowSettings{640, 480, false, 1});
}

void DrawFrames(int64_t first, int count) {
  for (int64_t frame = first; frame < first + count; ++frame) {
    show->DrawFrame(FrameTimeMs(frame, kFps));
    gl.Finish();
  }
}

void BM_Segment(benchmark::State& state) {
  const int api = static_cast<int>(state.range(0));
  const int segment = static_cast<int>(state.range(1));
  EnsureShow(api);
  const int64_t first = FirstFrameAt(kShowSegments[segment].start + kIntoSegmentMs, kFps);
  DrawFrames(first, kFrames);

  double wall = 0, thread = 0, process = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const double threadStart = bench::ClockSeconds(CLOCK_THREAD_CPUTIME_ID);
    const double processStart = bench::ClockSeconds(CLOCK_PROCESS_CPUTIME_ID);
    DrawFrames(first, kFrames);
    process += bench::ClockSeconds(CLOCK_PROCESS_CPUTIME_ID) - processStart;
    thread += bench::ClockSeconds(CLOCK_THREAD_CPUTIME_ID) - threadStart;
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  const double frames = static_cast<double>(state.iterations()) * kFrames;
  state.counters["fps"] = frames / wall;
  state.counters["cpu_ms"] = thread * 1000 / frames;
  state.counters["process_ms"] = process * 1000 / frames;
}

void Segments(benchmark::internal::Benchmark* benchmark) {
  benchmark->ArgNames({"gl", "seg"});
  // The GL outermost: the show is loaded once per GL.
  for (int api : {0, 1}) {
    for (int segment = 0; segment < std::ssize(kShowSegments); ++segment)
      benchmark->Args({api, segment});
  }
}

BENCHMARK(BM_Segment)->Apply(Segments)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // As in the capture tool: keep llvmpipe's per-frame buffers in the heap.
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  if (chdir(QUILLHAVEN_SOURCE_DIR) != 0) return 1;  // data/ is read relative
  if (DecodeMp3File("data/raredaz.mp3", 44100, soundtrack) != Mp3Status::Ok) return 1;
  bench::LoadedShow shows(soundtrack);
  loaded = &shows;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
