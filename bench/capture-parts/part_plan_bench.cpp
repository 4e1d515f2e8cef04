// The whole show's capture cut into parts on paper: the show's schedule
// (random, seed 1, as the capture's default) loaded offscreen, each frame's
// expected time from the measured scene costs (tools/capture/scene_costs.h)
// for the given frame, and for each count of parts the cut the capture
// makes: the longest and the shortest part, in frames and expected time.
//   part_plan_bench [WxH] [supersample] [parts...]   (default 3840x2160 1 16 64 256)
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <vector>

#include "engine/mp3_decode.h"
#include "platform/headless/headless_platform.h"
#include "runtime/frame_clock.h"
#include "runtime/frame_layout.h"
#include "tools/capture/offscreen_show.h"
#include "tools/capture/parts.h"
#include "tools/capture/scene_costs.h"

int main(int argc, char** argv) {
  int width = 3840, height = 2160, supersample = 1;
  if (argc > 1 && std::sscanf(argv[1], "%dx%d", &width, &height) != 2) return 2;
  if (argc > 2) supersample = std::atoi(argv[2]);
  std::vector<int> counts;
  for (int i = 3; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
  if (counts.empty()) counts = {1, 16, 64, 256};
  if (chdir(QUILLHAVEN_SOURCE_DIR) != 0) return 1;
  DecodedAudio soundtrack;
  if (DecodeMp3File("data/raredaz.mp3", 44100, soundtrack) != Mp3Status::Ok) return 1;
  HeadlessPlatform platform;
  std::vector<int64_t> costs;
  const FramePlan plan = PlanRange(60, 0, -1);
  {
    // The schedule does not depend on the size it is loaded at.
    OffscreenShow show(platform, soundtrack, {320, 240, /*playRandom=*/true, /*seed=*/1});
    costs = KeptFrameCosts(plan, LayOutFrame(width, height, supersample));
  }
  SetPlatform(nullptr);
  std::printf("%dx%d, supersample %d: %lld frames, expected %s on one machine\n\n", width, height,
              supersample, static_cast<long long>(costs.size()),
              DurationText(std::accumulate(costs.begin(), costs.end(), int64_t{0})).c_str());
  std::printf("| parts | longest part | its frames | shortest part | its frames |\n");
  std::printf("|---:|---:|---:|---:|---:|\n");
  for (const int n : counts) {
    int64_t longest = 0, shortest = INT64_MAX, longestFrames = 0, shortestFrames = 0;
    for (int k = 1; k <= n; ++k) {
      const FrameRun run = PartOfCosts(costs, 0, {k, n});
      const int64_t time =
          std::accumulate(costs.begin() + run.first, costs.begin() + run.last + 1, int64_t{0});
      if (time > longest) longest = time, longestFrames = run.Frames();
      if (time < shortest) shortest = time, shortestFrames = run.Frames();
    }
    std::printf("| %d | %s | %lld | %s | %lld |\n", n, DurationText(longest).c_str(),
                static_cast<long long>(longestFrames), DurationText(shortest).c_str(),
                static_cast<long long>(shortestFrames));
  }
  return 0;
}
