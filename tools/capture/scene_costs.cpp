#include "tools/capture/scene_costs.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "scenes/scenes.h"
#include "show/tracks.h"

namespace {

constexpr int64_t kMeasuredArea = 2880 * 2160;

// Process CPU microseconds a frame (the rasteriser's threads included),
// scene_costs_bench 2880x2160 3 2: every segment of the fixed schedule
// sampled at three moments, two frames each, on a shared machine (CPU time
// holds there where the wall-clock time does not).
constexpr struct {
  SceneProc render;
  int64_t microseconds;
} kSceneCosts[] = {
    {OpeningRender, 453100},    {TubeRender, 436100},       {StreamRender, 758600},
    {MosaicRender, 2105500},    {FlyoverRender, 552200},    {PlasmaRender, 842800},
    {SwarmRender, 477800},      {BlobRender, 911800},       {BeamsRender, 3517700},
    {GreetingsRender1, 377500}, {GreetingsRender2, 350600}, {CreditsRender1, 206900},
    {CreditsRender2, 225400},
};

// Wall-clock time per CPU time of a whole capture alone on the machine: the
// whole show at 3840 x 2160 took 1:34:53 there, and its frames sum to 3:00:35
// of the CPU time above (random schedule, seed 1). It counts the read-back
// and the encoding too, spread over the frames as their drawing is.
constexpr int64_t kWallPerMillionCpu = 525400;

// A frame with no scene of the table (none is scheduled there): the cheapest.
int64_t SceneCost(SceneProc render) {
  int64_t cheapest = kSceneCosts[0].microseconds;
  for (const auto& scene : kSceneCosts) {
    if (scene.render == render) return scene.microseconds;
    cheapest = std::min(cheapest, scene.microseconds);
  }
  return cheapest;
}

}  // namespace

std::vector<int64_t> KeptFrameCosts(const FramePlan& plan, const FrameLayout& layout) {
  const int64_t area = int64_t{layout.DrawnWidth()} * layout.DrawnHeight();
  std::vector<int64_t> costs;
  costs.reserve(static_cast<size_t>(plan.KeptFrames()));
  for (int64_t frame = plan.firstKept; frame <= plan.lastKept; ++frame) {
    const SceneProc render = RenderTrack.At(FrameTimeMs(frame, plan.fps));
    costs.push_back(SceneCost(render) * area / kMeasuredArea * kWallPerMillionCpu / 1000000);
  }
  return costs;
}

std::string DurationText(int64_t microseconds) {
  const int64_t seconds = (microseconds + 500000) / 1000000;
  char text[40];
  if (seconds >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
  }
  return text;
}
