// Capture speed in frames per second, beside real time (the show at 60 fps).
// BM_Capture draws the same 15 s of show at the frame clock, from the first
// shuffled slot (20369 ms) through the tube, swarm and picture stream:
//   frames only      the frame loop offscreen, each frame finished (glFinish),
//                    no read-back (the floor)
//   plain read       plus an immediate glReadPixels of every frame (four
//                    bytes a pixel, as the rasteriser keeps them)
//   ring read        plus the read-back through pixel buffer objects (what
//                    --frames, --at and the video use where the context
//                    offers them)
//   video            the ring read, frames handed to a writer thread that
//                    pipes them with the soundtrack to ffmpeg for H.264/AAC
//                    (what the default output costs end to end)
// BM_WholeShow draws the whole fixed schedule at 640 x 480, frames only and
// as a video. Counters: fps (frames per wall-clock second), realtime (fps /
// 60; above 1 the capture is faster than watching); for the video, finish_s
// (the encoder's tail after the last frame, counted in fps); cpu_ms (CPU
// milliseconds per frame of every thread and of ffmpeg).
//
// The machine may be shared: compare the modes of one run, not runs. Where
// others load it, cpu_ms compares the modes better than fps: with the cores
// busy, speed goes as the inverse of the CPU time per frame.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "engine/gl.h"
#include "engine/mp3_decode.h"
#include "platform/headless/headless_platform.h"
#include "runtime/frame_clock.h"
#include "show/segments.h"
#include "tools/capture/frame_queue.h"
#include "tools/capture/offscreen_show.h"
#include "tools/capture/pixels.h"
#include "tools/capture/video_output.h"

namespace {

constexpr int kFps = 60;
constexpr int kSampleRate = 44100;
constexpr int32_t kStartMs = 20369;
constexpr int kFrames = 15 * kFps;
constexpr size_t kQueuedFrames = 4;  // as the capture tool

enum Mode { kFramesOnly, kPlainRead, kRingRead, kVideo };

HeadlessPlatform platform;
DecodedAudio soundtrack;
std::unique_ptr<OffscreenShow> show;
int loadedWidth = 0;

void EnsureShow(int width, int height) {
  if (loadedWidth == width) return;
  show.reset();
  show = std::make_unique<OffscreenShow>(platform, soundtrack,
                                         OffscreenShowSettings{width, height, false, 1});
  loadedWidth = width;
  // One untimed pass: llvmpipe compiles its shaders for each new GL state on
  // first use, which would otherwise be charged to whichever mode runs first.
  const int64_t first = FirstFrameAt(kStartMs, kFps);
  for (int64_t frame = first; frame < first + kFrames; ++frame) {
    show->DrawFrame(FrameTimeMs(frame, kFps));
  }
}

// Hands frames to ffmpeg through a writer thread, as the capture tool does.
class VideoReceiver final : public FrameReceiver {
 public:
  VideoReceiver(VideoOutput& video, int width, int height)
      : queue_(static_cast<size_t>(width) * height * kBgrxBytes, kQueuedFrames,
               [&video](const uint8_t* bgrx, int64_t) {
                 if (!video.WriteFrame(bgrx)) throw std::runtime_error("ffmpeg stopped reading");
               }) {}
  void ReceiveFrame(const uint8_t* bgrx, int, int) override { queue_.Push(bgrx); }
  bool Finish() { return queue_.Finish(); }

 private:
  FrameQueue queue_;
};

class DiscardingReceiver final : public FrameReceiver {
 public:
  void ReceiveFrame(const uint8_t* bgrx, int, int) override { benchmark::DoNotOptimize(bgrx[0]); }
};

// CPU seconds of this process (every thread) and of its waited-for children
// (ffmpeg, once finished).
double CpuSeconds() {
  double seconds = 0;
  for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
    rusage usage;
    getrusage(who, &usage);
    seconds += usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
               (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
  }
  return seconds;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Draws frames [first, first + count) in the given mode, one benchmark
// iteration per frame; sets the counters.
void RunCapture(benchmark::State& state, Mode mode, int width, int height, int64_t first) {
  const int64_t count = state.max_iterations;
  VideoOutput video;
  const std::string path =
      (std::filesystem::temp_directory_path() / "quillhaven-capture-bench.mp4").string();
  const int file = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  struct FileGuard {
    int fd;
    ~FileGuard() { close(fd); }
  } fileGuard{file};
  if (mode == kVideo) {
    std::string error = std::string("cannot open ") + path;
    if (file < 0 ||
        !video.Start(file, {width, height, kFps, "ultrafast", 18}, soundtrack,
                     first * kSampleRate / kFps, (first + count) * kSampleRate / kFps, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
  }
  platform.AllowAsynchronousReadBack(mode != kPlainRead);
  DiscardingReceiver discarding;
  VideoReceiver encoding(video, width, height);
  FrameReceiver* receivers[] = {nullptr, &discarding, &discarding, &encoding};
  platform.SetFrameReceiver(receivers[mode]);

  int64_t frame = first;
  const double cpuStart = CpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    show->DrawFrame(FrameTimeMs(frame++, kFps));
    // With no read-back nothing else makes the rasteriser finish a frame: it
    // would queue the work and draw it frames later.
    if (mode == kFramesOnly) gl.Finish();
  }
  platform.SetFrameReceiver(nullptr);  // the frames still in flight
  double seconds = SecondsSince(start);
  if (mode != kFramesOnly && mode != kPlainRead) {
    state.counters["ring"] = platform.ReadsAsynchronously() ? 1 : 0;
  }
  if (mode == kVideo) {
    // The encoder's tail belongs to the capture's cost: fps counts it, the
    // per-iteration time does not.
    const auto finishStart = std::chrono::steady_clock::now();
    std::string error = "a frame could not be written";
    const bool ok = encoding.Finish() && video.Finish(error);
    const double tail = SecondsSince(finishStart);
    std::remove(path.c_str());
    if (!ok) state.SkipWithError(error.c_str());
    state.counters["finish_s"] = tail;
    seconds += tail;
  }
  const double fps = static_cast<double>(state.iterations()) / seconds;
  state.counters["fps"] = fps;
  state.counters["cpu_ms"] = (CpuSeconds() - cpuStart) * 1000 / static_cast<double>(count);
  state.counters["realtime"] = fps / kFps;
}

void BM_Capture(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  EnsureShow(width, height);
  RunCapture(state, static_cast<Mode>(state.range(2)), width, height, FirstFrameAt(kStartMs, kFps));
}

void Sizes(benchmark::internal::Benchmark* benchmark) {
  benchmark->ArgNames({"w", "h", "mode"});
  // Size outermost: the show is loaded once per size.
  for (int width : {640, 800}) {
    for (int mode : {kFramesOnly, kPlainRead, kRingRead, kVideo}) {
      benchmark->Args({width, width * 3 / 4, mode});
    }
  }
}

BENCHMARK(BM_Capture)
    ->Apply(Sizes)
    ->Iterations(kFrames)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Every frame of the fixed schedule, the closing one included.
const int64_t kShowFrames = FirstFrameAt(kShowEndMs, kFps) + 1;

void BM_WholeShow(benchmark::State& state) {
  EnsureShow(640, 480);
  RunCapture(state, static_cast<Mode>(state.range(0)), 640, 480, 0);
}

// The video first: the shaders of the scenes outside the warm-up range are
// compiled in the first run, and that cost goes against the video.
BENCHMARK(BM_WholeShow)
    ->ArgNames({"mode"})
    ->Arg(kVideo)
    ->Arg(kFramesOnly)
    ->Iterations(kShowFrames)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // As in the capture tool: keep llvmpipe's per-frame buffers in the heap.
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  if (chdir(QUILLHAVEN_SOURCE_DIR) != 0) return 1;  // data/ is read relative
  if (DecodeMp3File("data/raredaz.mp3", kSampleRate, soundtrack) != Mp3Status::Ok) return 1;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  show.reset();
  return 0;
}
