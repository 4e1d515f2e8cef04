// The whole show through the ES 3.0 layer against the GL 1.1 path: stills of
// both schedules at the same milliseconds, three moments in every segment of
// the timeline (so every scene, with the wireframe and point passes of the
// tube, swarm, flyover and blob and the additive glow of flares and light
// volumes). Every still must reach 40 dB of PSNR against the 1.1 path's.
//
// Each still is reached by a seek on the 10 fps grid, the lowest rate at
// which every scene's setup gets a frame, as the capture tool reaches it
// (tests/seek holds those frames to the ones drawn from the start).
// The table of PSNRs goes to gles3-psnr-<schedule>.txt in the build folder;
// a still under 50 dB leaves both pictures and their amplified difference
// there as PPMs to look at.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/mp3_decode.h"
#include "runtime/frame_clock.h"
#include "runtime/timeline.h"
#include "show/segments.h"
#include "tests/gles3/render/two_paths.h"
#include "tools/capture/offscreen_show.h"

namespace {

constexpr int kFps = 10;
constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr double kMinPsnr = 40;
constexpr double kExplainBelow = 50;

struct Moment {
  int segment;
  int32_t ms;  // a multiple of 100: a frame at 10 fps
};

// At a quarter, half and three quarters of each segment, rounded down to a
// frame; the last segment ends with the show.
std::vector<Moment> MomentsOfEverySegment() {
  std::vector<Moment> moments;
  const int count = static_cast<int>(std::size(kShowSegments));
  for (int s = 0; s < count; ++s) {
    const int32_t start = kShowSegments[s].start;
    const int32_t end = s + 1 < count ? kShowSegments[s + 1].start : kShowEndMs;
    for (int quarter = 1; quarter <= 3; ++quarter) {
      moments.push_back({s, (start + (end - start) * quarter / 4) / 100 * 100});
    }
  }
  return moments;
}

class StillReceiver final : public FrameReceiver {
 public:
  Picture* target = nullptr;
  void ReceiveFrame(const uint8_t* bgrx, int width, int height) override {
    target->width = width;
    target->height = height;
    const size_t count = static_cast<size_t>(width) * height;
    target->rgb.resize(count * 3);
    for (size_t i = 0; i < count; ++i) {
      for (int c = 0; c < 3; ++c) target->rgb[3 * i + c] = bgrx[4 * i + 2 - c];
    }
  }
};

// Seeks one schedule from moment to moment and calls keep(index, picture)
// for the still of each.
template <typename Keep>
void DrawSchedule(HeadlessGl api, bool random, const DecodedAudio& soundtrack,
                  const std::vector<Moment>& moments, Keep&& keep) {
  HeadlessPlatform platform(api);
  OffscreenShow show(platform, soundtrack, {kWidth, kHeight, random, /*seed=*/1});
  StillReceiver receiver;
  Picture still;
  receiver.target = &still;
  int64_t next = 0;  // the show's next frame on the grid
  for (size_t i = 0; i < moments.size(); ++i) {
    const int64_t frame = FirstFrameAt(moments[i].ms, kFps);
    show.Seek(kFps, next, frame);
    platform.SetFrameReceiver(&receiver);
    show.DrawFrame(moments[i].ms);
    platform.SetFrameReceiver(nullptr);  // the read-back has landed
    next = frame + 1;
    keep(i, still);
  }
}

// The difference, 8 times brighter, grey where both agree.
Picture Difference(const Picture& a, const Picture& b) {
  Picture d = a;
  for (size_t i = 0; i < a.rgb.size(); ++i) {
    const int v = 128 + 8 * (static_cast<int>(a.rgb[i]) - b.rgb[i]);
    d.rgb[i] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
  }
  return d;
}

class WholeShowTest : public testing::TestWithParam<bool> {};

TEST_P(WholeShowTest, EveryStillIsWithin40DbOfTheGl11Path) {
  const bool random = GetParam();
  const std::string schedule = random ? "random" : "fixed";
  DecodedAudio soundtrack;
  ASSERT_EQ(DecodeMp3File("data/raredaz.mp3", 44100, soundtrack), Mp3Status::Ok);
  const std::vector<Moment> moments = MomentsOfEverySegment();

  std::vector<Picture> legacy(moments.size());
  DrawSchedule(HeadlessGl::Legacy, random, soundtrack, moments,
               [&](size_t i, const Picture& still) { legacy[i] = still; });

  const std::string folder = QUILLHAVEN_BINARY_DIR;
  std::FILE* table = std::fopen((folder + "/gles3-psnr-" + schedule + ".txt").c_str(), "w");
  ASSERT_NE(table, nullptr);
  std::fprintf(table, "segment\tms\tpsnr_db\n");
  size_t compared = 0;
  DrawSchedule(HeadlessGl::Es3, random, soundtrack, moments, [&](size_t i, const Picture& es3) {
    ASSERT_EQ(es3.rgb.size(), legacy[i].rgb.size());
    const double psnr = Psnr(legacy[i], es3);
    std::fprintf(table, "%d\t%d\t%.2f\n", moments[i].segment, moments[i].ms, psnr);
    EXPECT_GE(psnr, kMinPsnr) << schedule << " at " << moments[i].ms << " ms";
    if (psnr < kExplainBelow) {
      const std::string stem = folder + "/gles3-" + schedule + "-" + std::to_string(moments[i].ms);
      WritePpm(stem + "-legacy.ppm", legacy[i]);
      WritePpm(stem + "-es3.ppm", es3);
      WritePpm(stem + "-difference.ppm", Difference(legacy[i], es3));
    }
    ++compared;
  });
  std::fclose(table);
  EXPECT_EQ(compared, moments.size());
}

INSTANTIATE_TEST_SUITE_P(Schedules, WholeShowTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "random" : "fixed");
                         });

}  // namespace
