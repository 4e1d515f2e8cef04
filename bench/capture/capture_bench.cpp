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
// as a video. BM_Publish writes an MP4 of one second of a light segment (the
// credits: text over a still picture) and of a heavy one (the swarm: specks
// over the whole picture) at 800 x 600, 1080p (also supersampled twice, the
// upload's setting) and 4K, at each named quality ("good" is the default).
// Counters: fps (frames per wall-clock second), realtime (fps / 60; above 1
// the capture is faster than watching); for the video, finish_s (the
// encoder's tail after the last frame, counted in fps); cpu_ms (CPU
// milliseconds per frame of every thread and of ffmpeg); for BM_Publish also
// peak_mb (this process's peak resident memory while it draws and writes:
// the show, the GL surface, the read-back and the frames), ffmpeg_mb
// (ffmpeg's resident memory at the last frame) and mp4_bytes_s (the file's
// bytes per second of video, the sound's 24 kB included).
//
// The machine may be shared: compare the modes of one run, not runs. Where
// others load it, cpu_ms compares the modes better than fps: with the cores
// busy, speed goes as the inverse of the CPU time per frame.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/gl.h"
#include "engine/mp3_decode.h"
#include "platform/headless/headless_platform.h"
#include "runtime/frame_clock.h"
#include "runtime/frame_layout.h"
#include "show/segments.h"
#include "tools/capture/capture_options.h"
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
int loadedHeight = 0;
int64_t warmedFrom = -1;

void EnsureShow(int width, int height) {
  if (loadedWidth == width && loadedHeight == height) return;
  show.reset();
  show = std::make_unique<OffscreenShow>(platform, soundtrack,
                                         OffscreenShowSettings{width, height, false, 1});
  loadedWidth = width;
  loadedHeight = height;
  warmedFrom = -1;
}

class DiscardingReceiver final : public FrameReceiver {
 public:
  void ReceiveFrame(const uint8_t* bgrx, int, int) override { benchmark::DoNotOptimize(bgrx[0]); }
};

// One untimed pass from the start of the frames' segment to their end, the
// frames read back and dropped. The segment's scene sets itself up in its
// first frames (its objects, its particles), which a run starting later
// would miss; and llvmpipe compiles its shaders for each new GL state on
// first use, which would otherwise be charged to whichever run comes first.
void WarmUp(int32_t segmentStartMs, int64_t first, int64_t count) {
  const int64_t from = FirstFrameAt(segmentStartMs, kFps);
  if (warmedFrom == from) return;
  DiscardingReceiver discarding;
  platform.SetFrameReceiver(&discarding);
  for (int64_t frame = from; frame < first + count; ++frame) {
    show->DrawFrame(FrameTimeMs(frame, kFps));
  }
  platform.SetFrameReceiver(nullptr);
  warmedFrom = from;
}

// Hands frames to ffmpeg through a writer thread, as the capture tool does:
// the drawn picture filtered and placed in the frame first where the layout
// asks for it.
class VideoReceiver final : public FrameReceiver {
 public:
  VideoReceiver(VideoOutput& video, const FrameLayout& layout)
      : composer_(layout),
        queue_(static_cast<size_t>(layout.frameWidth) * layout.frameHeight * kBgrxBytes,
               kQueuedFrames, [&video](const uint8_t* bgrx, int64_t) {
                 if (!video.WriteFrame(bgrx)) throw std::runtime_error("ffmpeg stopped reading");
               }) {}
  void ReceiveFrame(const uint8_t* bgrx, int, int) override {
    queue_.Push(composer_.Compose(bgrx));
  }
  bool Finish() { return queue_.Finish(); }

 private:
  FrameComposer composer_;
  FrameQueue queue_;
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

// Starts this process's peak resident memory afresh (Linux's clear_refs).
void ResetPeakMemory() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

// A memory figure of a /proc status file ("VmHWM:", "VmRSS:"), in MB.
double StatusMb(const std::string& status, const char* field) {
  std::ifstream lines(status);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with(field)) return std::stod(line.substr(std::strlen(field))) / 1024;
  }
  return 0;
}

// The resident memory of this process's running children (ffmpeg), in MB.
// Not their peak: a child started by posix_spawn reports its parent's peak
// as its own when that is the larger.
double ChildrenMemoryMb() {
  double mb = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream children(task.path() / "children");
    for (int pid; children >> pid;)
      mb += StatusMb("/proc/" + std::to_string(pid) + "/status", "VmRSS:");
  }
  return mb;
}

// Draws frames [first, first + count) in the given mode, one benchmark
// iteration per frame, for frames of the layout (the video at the quality);
// sets the counters.
void RunCapture(benchmark::State& state, Mode mode, const FrameLayout& layout,
                const VideoQuality& quality, int64_t first) {
  const int64_t count = state.max_iterations;
  VideoOutput video;
  const std::string path =
      (std::filesystem::temp_directory_path() / "quillhaven-capture-bench.mp4").string();
  const int file = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  struct FileGuard {
    int fd;
    std::string path;
    ~FileGuard() {
      close(fd);
      std::remove(path.c_str());
    }
  } fileGuard{file, path};
  if (mode == kVideo) {
    std::string error = std::string("cannot open ") + path;
    if (file < 0 ||
        !video.Start(file, {layout.frameWidth, layout.frameHeight, kFps, quality}, soundtrack,
                     first * kSampleRate / kFps, (first + count) * kSampleRate / kFps, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
  }
  platform.AllowAsynchronousReadBack(mode != kPlainRead);
  DiscardingReceiver discarding;
  VideoReceiver encoding(video, layout);
  FrameReceiver* receivers[] = {nullptr, &discarding, &discarding, &encoding};
  platform.SetFrameReceiver(receivers[mode]);

  ResetPeakMemory();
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
    // Read at the last frame, while ffmpeg still runs.
    state.counters["ffmpeg_mb"] = ChildrenMemoryMb();
    const auto finishStart = std::chrono::steady_clock::now();
    std::string error = "a frame could not be written";
    const bool ok = encoding.Finish() && video.Finish(error);
    const double tail = SecondsSince(finishStart);
    if (!ok) state.SkipWithError(error.c_str());
    state.counters["finish_s"] = tail;
    seconds += tail;
    struct stat written;
    fstat(file, &written);
    state.counters["mp4_bytes_s"] =
        static_cast<double>(written.st_size) * kFps / static_cast<double>(count);
  }
  const double fps = static_cast<double>(state.iterations()) / seconds;
  state.counters["fps"] = fps;
  state.counters["cpu_ms"] = (CpuSeconds() - cpuStart) * 1000 / static_cast<double>(count);
  state.counters["realtime"] = fps / kFps;
  state.counters["peak_mb"] = StatusMb("/proc/self/status", "VmHWM:");
}

void BM_Capture(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  const int64_t first = FirstFrameAt(kStartMs, kFps);
  EnsureShow(width, height);
  WarmUp(kStartMs, first, kFrames);
  RunCapture(state, static_cast<Mode>(state.range(2)), LayOutFrame(width, height, 1),
             kDefaultQuality, first);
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
  WarmUp(kStartMs, FirstFrameAt(kStartMs, kFps), kFrames);
  RunCapture(state, static_cast<Mode>(state.range(0)), LayOutFrame(640, 480, 1), kDefaultQuality,
             0);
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

// The frames of BM_Publish: the frame's size and the supersampling.
struct PublishedSize {
  int width, height, supersample;
};
constexpr PublishedSize kPublishedSizes[] = {
    {800, 600, 1}, {1920, 1080, 1}, {1920, 1080, 2}, {3840, 2160, 1}};
// One second of each kind of segment, both outside the shuffled slots: the
// credits, and the swarm that costs the encoder the most bytes of the show.
struct PublishedSecond {
  int32_t segmentStartMs;
  int32_t ms;
};
constexpr PublishedSecond kLight = {136132, 137000};
constexpr PublishedSecond kHeavy = {25016, 25500};

void BM_Publish(benchmark::State& state) {
  const PublishedSize& size = kPublishedSizes[state.range(0)];
  const bool heavy = state.range(1) != 0;
  const NamedQuality& quality = kQualities[state.range(2)];
  const FrameLayout layout = LayOutFrame(size.width, size.height, size.supersample);
  const PublishedSecond& second = heavy ? kHeavy : kLight;
  const int64_t first = FirstFrameAt(second.ms, kFps);
  EnsureShow(layout.DrawnWidth(), layout.DrawnHeight());
  WarmUp(second.segmentStartMs, first, kFps);
  RunCapture(state, kVideo, layout, quality.settings, first);
  state.SetLabel(std::to_string(size.width) + "x" + std::to_string(size.height) + " x" +
                 std::to_string(size.supersample) + (heavy ? " swarm " : " credits ") +
                 quality.name + " (" + quality.settings.preset + " " +
                 CrfText(quality.settings.crfTenths) + ")");
}

void PublishedCases(benchmark::internal::Benchmark* benchmark) {
  benchmark->ArgNames({"size", "heavy", "quality"});
  // The drawn size outermost, then the segment: each is loaded and warmed once.
  for (int size = 0; size < static_cast<int>(std::size(kPublishedSizes)); ++size) {
    for (int heavy : {0, 1}) {
      for (int quality = 0; quality < static_cast<int>(std::size(kQualities)); ++quality) {
        benchmark->Args({size, heavy, quality});
      }
    }
  }
}

BENCHMARK(BM_Publish)
    ->Apply(PublishedCases)
    ->Iterations(kFps)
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
