// The frame-rate table: for every segment of the fixed and the random
// schedule (seed 1), the first kSampledMs of the segment drawn at 60 frames
// per second of show time, offscreen, with no read-back:
//   fps 640x480, fps 800x600   frames per wall-clock second, from the median
//                              frame time (robust against a shared machine)
//   CPU ms/frame               our own CPU time per frame, the GL calls going
//                              to the table of empty functions (800 x 600)
//   GL calls/frame             calls into the GL table per frame (800 x 600)
// Each segment is entered at its start, as the Timeline's setup entries
// expect; the frames before it are not drawn.
#include <malloc.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "engine/gl.h"
#include "engine/mp3_decode.h"
#include "platform/fake/null_gl.h"
#include "platform/fake/recording_gl.h"
#include "platform/headless/headless_platform.h"
#include "runtime/frame_loop.h"
#include "runtime/production.h"
#include "runtime/timeline.h"
#include "scenes/scenes.h"
#include "show/random.h"
#include "show/settings.h"
#include "tools/capture/frame_clock.h"

namespace {

constexpr int kFps = 60;
constexpr int32_t kSampledMs = 1000;
constexpr int kSizes[][2] = {{640, 480}, {800, 600}};

struct SegmentRow {
  int32_t startMs = 0;
  const char* scene = "";
  double fps[2] = {};
  double cpuMs = 0;
  double glCalls = 0;
};

const char* SceneName(SceneProc render) {
  static const struct {
    SceneProc render;
    const char* name;
  } kNames[] = {
      {OpeningRender, "opening"},
      {TubeRender, "tube"},
      {StreamRender, "stream"},
      {MosaicRender, "mosaic"},
      {FlyoverRender, "flyover"},
      {PlasmaRender, "plasma"},
      {SwarmRender, "swarm"},
      {BlobRender, "blob"},
      {BeamsRender, "beams"},
      {GreetingsRender1, "greetings 1"},
      {GreetingsRender2, "greetings 2"},
      {CreditsRender1, "credits 1"},
      {CreditsRender2, "credits 2"},
  };
  for (const auto& entry : kNames) {
    if (entry.render == render) return entry.name;
  }
  return "?";
}

// A segment starts where its setup entries start.
std::vector<SegmentRow> Segments() {
  std::vector<SegmentRow> rows;
  for (int32_t ms = 0; ms <= kTimelineLast; ++ms) {
    const bool setup = SetupTrack.Entries[ms] != NoOpScene;
    if (setup && (ms == 0 || SetupTrack.Entries[ms - 1] == NoOpScene)) {
      rows.push_back({ms, SceneName(RenderTrack.Entries[ms])});
    }
  }
  return rows;
}

double ThreadCpuSeconds() {
  timespec now;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return now.tv_sec + now.tv_nsec * 1e-9;
}

struct Sample {
  int64_t first;  // frame numbers at kFps
  int64_t end;
};

Sample SampleOf(int32_t startMs) {
  const int64_t first = FirstFrameAt(startMs, kFps);
  const int64_t end =
      std::min(FirstFrameAt(startMs + kSampledMs, kFps), FirstFrameAt(kShowEndMs, kFps) + 1);
  return {first, end};
}

// Frames per second from the median frame time.
double DrawnFps(FrameClock& clock, Sample sample) {
  std::vector<double> seconds;
  for (int64_t frame = sample.first; frame < sample.end; ++frame) {
    clock.SetTimeMs(FrameTimeMs(frame, kFps));
    const auto start = std::chrono::steady_clock::now();
    RunFrame(clock);
    // Without a read-back nothing else makes the rasteriser finish the
    // frame: it would only queue the work and draw it frames later.
    gl.Finish();
    seconds.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::nth_element(seconds.begin(), seconds.begin() + seconds.size() / 2, seconds.end());
  return 1.0 / seconds[seconds.size() / 2];
}

double CpuMsPerFrame(FrameClock& clock, Sample sample) {
  InstallNullGl();
  const double start = ThreadCpuSeconds();
  for (int64_t frame = sample.first; frame < sample.end; ++frame) {
    clock.SetTimeMs(FrameTimeMs(frame, kFps));
    RunFrame(clock);
  }
  return (ThreadCpuSeconds() - start) * 1000.0 / static_cast<double>(sample.end - sample.first);
}

double GlCallsPerFrame(FrameClock& clock, Sample sample) {
  RecordingGl::Install();
  for (int64_t frame = sample.first; frame < sample.end; ++frame) {
    clock.SetTimeMs(FrameTimeMs(frame, kFps));
    RunFrame(clock);
  }
  const double calls = static_cast<double>(RecordingGl::Log().size());
  RecordingGl::Clear();
  return calls / static_cast<double>(sample.end - sample.first);
}

void MeasureSchedule(bool random, HeadlessPlatform& platform, const DecodedAudio& soundtrack,
                     std::vector<SegmentRow>& rows) {
  for (int size = 0; size < 2; ++size) {
    SeedRandom(1);
    ProductionSettings = kDefaultSettings;
    ProductionSettings.ScreenWidth = kSizes[size][0];
    ProductionSettings.ScreenHeight = kSizes[size][1];
    ProductionSettings.Fullscreen = false;
    ProductionSettings.PlayRandom = random;
    SetPlatform(&platform);
    LoadShow();
    const GlFunctions realGl = gl;
    const GluFunctions realGlu = glu;
    if (rows.empty()) rows = Segments();
    FrameClock clock(soundtrack);
    for (SegmentRow& row : rows) {
      const Sample sample = SampleOf(row.startMs);
      // The real GL first: a segment's setup runs once, on its first frame,
      // and must reach the real context.
      row.fps[size] = DrawnFps(clock, sample);
      if (size == 1) {
        row.cpuMs = CpuMsPerFrame(clock, sample);
        row.glCalls = GlCallsPerFrame(clock, sample);
        gl = realGl;
        glu = realGlu;
      }
    }
    UnloadShow();
  }
}

void PrintTable(const char* schedule, const std::vector<SegmentRow>& rows) {
  std::printf("\n%s schedule\n\n", schedule);
  std::printf("| from (s) | scene | fps 640x480 | fps 800x600 | CPU ms/frame | GL calls/frame |\n");
  std::printf("|---:|---|---:|---:|---:|---:|\n");
  for (const SegmentRow& row : rows) {
    std::printf("| %.1f | %s | %.1f | %.1f | %.3f | %.0f |\n", row.startMs / 1000.0, row.scene,
                row.fps[0], row.fps[1], row.cpuMs, row.glCalls);
  }
}

}  // namespace

int main() {
  // As in the capture tool: keep llvmpipe's per-frame buffers in the heap.
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  if (chdir(QUILLHAVEN_SOURCE_DIR) != 0) return 1;  // data/ is read relative
  DecodedAudio soundtrack;
  if (DecodeMp3File("data/raredaz.mp3", 44100, soundtrack) != Mp3Status::Ok) return 1;
  HeadlessPlatform platform;
  std::vector<SegmentRow> fixed, random;
  MeasureSchedule(false, platform, soundtrack, fixed);
  MeasureSchedule(true, platform, soundtrack, random);
  PrintTable("Fixed", fixed);
  PrintTable("Random (seed 1)", random);
  SetPlatform(nullptr);
  return 0;
}
