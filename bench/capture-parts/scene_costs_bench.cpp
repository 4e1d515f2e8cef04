// The drawing cost of each scene, as the capture's parts are cut by it
// (tools/capture/scene_costs.cpp). Every segment of the fixed schedule (it
// holds every scene) is entered at its start, where its setup runs, and
// sampled at evenly spaced moments across it: the frames between are run
// with GL replaced by empty functions (the scene's own state goes on, nothing
// is drawn), the sampled frames are drawn offscreen at the given size, each
// finished before the next, at 60 frames per second of show time. Prints, per
// scene over all its samples, the mean wall-clock and process CPU
// milliseconds a frame (the CPU time counts the rasteriser's threads: on a
// shared machine it is the steadier measure).
//   scene_costs_bench [WxH] [samples a segment] [frames a sample]
//   (default 800x600, 4, 2)
#include <malloc.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "engine/gl.h"
#include "engine/mp3_decode.h"
#include "platform/fake/null_gl.h"
#include "platform/headless/headless_platform.h"
#include "runtime/frame_clock.h"
#include "show/segments.h"
#include "tools/capture/offscreen_show.h"

namespace {

constexpr int kFps = 60;

constexpr const char* kSceneNames[] = {
    "opening", "tube",  "stream",      "mosaic",      "flyover",   "plasma",   "swarm",
    "blob",    "beams", "greetings 1", "greetings 2", "credits 1", "credits 2"};

double ProcessCpuSeconds() {
  timespec now;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return now.tv_sec + now.tv_nsec * 1e-9;
}

double WallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct SceneCost {
  double wall = 0;
  double cpu = 0;
  int frames = 0;
};

}  // namespace

int main(int argc, char** argv) {
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  int width = 800, height = 600, samples = 4, framesPerSample = 2;
  if (argc > 1 && std::sscanf(argv[1], "%dx%d", &width, &height) != 2) return 2;
  if (argc > 2) samples = std::atoi(argv[2]);
  if (argc > 3) framesPerSample = std::atoi(argv[3]);
  if (samples < 1 || framesPerSample < 1) return 2;
  if (chdir(QUILLHAVEN_SOURCE_DIR) != 0) return 1;
  DecodedAudio soundtrack;
  if (DecodeMp3File("data/raredaz.mp3", 44100, soundtrack) != Mp3Status::Ok) return 1;
  HeadlessPlatform platform;
  SceneCost costs[std::size(kSceneNames)];
  {
    OffscreenShow show(platform, soundtrack, {width, height, /*playRandom=*/false, /*seed=*/1});
    const GlFunctions realGl = gl;
    const GluFunctions realGlu = glu;
    const int64_t showEnd = FirstFrameAt(kShowEndMs, kFps) + 1;
    for (const ShowSegment& segment : kShowSegments) {
      const int64_t first = FirstFrameAt(segment.start, kFps);
      const int64_t end = std::min(FirstFrameAt(segment.end, kFps), showEnd);
      SceneCost& cost = costs[static_cast<size_t>(segment.fixed)];
      show.DrawFrame(FrameTimeMs(first, kFps));  // the setup, with the real GL
      gl.Finish();
      int64_t frame = first + 1;
      for (int sample = 0; sample < samples; ++sample) {
        const int64_t at = first + (end - first) * (2 * sample + 1) / (2 * samples);
        InstallNullGl();
        for (; frame < at; ++frame) show.DrawFrame(FrameTimeMs(frame, kFps));
        gl = realGl;
        glu = realGlu;
        // One frame to take the camera's projection into the real context.
        show.DrawFrame(FrameTimeMs(frame++, kFps));
        gl.Finish();
        const double wall = WallSeconds(), cpu = ProcessCpuSeconds();
        for (int drawn = 0; drawn < framesPerSample && frame < end; ++drawn, ++frame) {
          show.DrawFrame(FrameTimeMs(frame, kFps));
          gl.Finish();
          ++cost.frames;
        }
        cost.wall += WallSeconds() - wall;
        cost.cpu += ProcessCpuSeconds() - cpu;
      }
      gl = realGl;
      glu = realGlu;
      InstallNullGl();  // the rest of the segment: the next one starts on time
      for (; frame < end; ++frame) show.DrawFrame(FrameTimeMs(frame, kFps));
      gl = realGl;
      glu = realGlu;
    }
  }
  std::printf("| scene | frames | wall ms a frame | process CPU ms a frame |\n");
  std::printf("|---|---:|---:|---:|\n");
  for (size_t scene = 0; scene < std::size(kSceneNames); ++scene) {
    const SceneCost& cost = costs[scene];
    if (cost.frames == 0) continue;
    std::printf("| %s | %d | %.1f | %.1f |\n", kSceneNames[scene], cost.frames,
                cost.wall * 1e3 / cost.frames, cost.cpu * 1e3 / cost.frames);
  }
  SetPlatform(nullptr);
  return 0;
}
