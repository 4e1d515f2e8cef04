// Capture speed in frames per second, beside real time (the show at 60 fps).
// Each benchmark draws the same 15 s of show at the frame clock, from the
// first shuffled slot (20369 ms) through the tube, swarm and picture stream:
//   frames only      the frame loop offscreen, no read-back (the floor)
//   read-back        plus glReadPixels of every frame (what --frames and
//                    --at pay before the PNG)
//   video            plus the frames and soundtrack piped to ffmpeg for
//                    H.264/AAC (what the default output costs end to end)
// Counters: fps (frames per wall-clock second) and realtime (fps / 60; above 1
// the capture is faster than watching).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "engine/mp3_decode.h"
#include "platform/headless/headless_platform.h"
#include "runtime/frame_loop.h"
#include "runtime/production.h"
#include "show/random.h"
#include "show/settings.h"
#include "tools/capture/frame_clock.h"
#include "tools/capture/video_output.h"

namespace {

constexpr int kFps = 60;
constexpr int32_t kStartMs = 20369;
constexpr int kFrames = 15 * kFps;

enum Mode { kFramesOnly, kReadBack, kVideo };

HeadlessPlatform platform;
DecodedAudio soundtrack;
int loadedWidth = 0;

void EnsureShow(int width, int height) {
  if (loadedWidth == width) return;
  if (loadedWidth != 0) UnloadShow();
  SeedRandom(1);
  ProductionSettings = kDefaultSettings;
  ProductionSettings.ScreenWidth = width;
  ProductionSettings.ScreenHeight = height;
  ProductionSettings.Fullscreen = false;
  ProductionSettings.PlayRandom = false;
  LoadShow();
  loadedWidth = width;
  // One untimed pass: llvmpipe compiles its shaders for each new GL state on
  // first use, which would otherwise be charged to whichever mode runs first.
  FrameClock clock(soundtrack);
  const int64_t first = FirstFrameAt(kStartMs, kFps);
  for (int64_t frame = first; frame < first + kFrames; ++frame) {
    clock.SetTimeMs(FrameTimeMs(frame, kFps));
    RunFrame(clock);
  }
}

class CountingReceiver final : public FrameReceiver {
 public:
  explicit CountingReceiver(VideoOutput* video) : video_(video) {}
  void ReceiveFrame(const uint8_t* rgb, int, int) override {
    if (video_ && !video_->WriteFrame(rgb)) failed = true;
    benchmark::DoNotOptimize(rgb[0]);
  }
  bool failed = false;

 private:
  VideoOutput* video_;
};

void BM_Capture(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  const auto mode = static_cast<Mode>(state.range(2));
  EnsureShow(width, height);

  const int64_t first = FirstFrameAt(kStartMs, kFps);
  VideoOutput video;
  const std::string path =
      (std::filesystem::temp_directory_path() / "quillhaven-capture-bench.mp4").string();
  if (mode == kVideo) {
    std::string error;
    if (!video.Start(path, width, height, kFps, soundtrack, first * 44100 / kFps,
                     (first + kFrames) * 44100 / kFps, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
  }
  CountingReceiver receiver(mode == kVideo ? &video : nullptr);
  platform.SetFrameReceiver(mode == kFramesOnly ? nullptr : &receiver);
  FrameClock clock(soundtrack);

  int64_t frame = first;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    clock.SetTimeMs(FrameTimeMs(frame++, kFps));
    RunFrame(clock);
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  platform.SetFrameReceiver(nullptr);
  if (mode == kVideo) {
    // The encoder's tail belongs to the capture's cost: fps counts it, the
    // per-iteration time does not.
    std::string error;
    const auto finishStart = std::chrono::steady_clock::now();
    const bool ok = video.Finish(error) && !receiver.failed;
    const double tail =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - finishStart).count();
    std::remove(path.c_str());
    if (!ok) state.SkipWithError(error.c_str());
    state.counters["finish_s"] = tail;
    seconds += tail;
  }
  const double fps = static_cast<double>(state.iterations()) / seconds;
  state.counters["fps"] = fps;
  state.counters["realtime"] = fps / kFps;
}

void Sizes(benchmark::internal::Benchmark* benchmark) {
  benchmark->ArgNames({"w", "h", "mode"});
  // Size outermost: the show is loaded once per size.
  for (int width : {640, 800}) {
    for (int mode : {kFramesOnly, kReadBack, kVideo}) benchmark->Args({width, width * 3 / 4, mode});
  }
}

BENCHMARK(BM_Capture)
    ->Apply(Sizes)
    ->Iterations(kFrames)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // As in the capture tool: keep llvmpipe's per-frame buffers in the heap.
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  if (chdir(QUILLHAVEN_SOURCE_DIR) != 0) return 1;  // data/ is read relative
  if (DecodeMp3File("data/raredaz.mp3", 44100, soundtrack) != Mp3Status::Ok) return 1;
  SetPlatform(&platform);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  UnloadShow();
  return 0;
}
