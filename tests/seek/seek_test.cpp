// Every scene of both schedules reached by a seek, byte for byte against the
// same frame drawn from the start, on the GL 1.1 path and through the ES 3.0
// layer, at 640 x 480 and at the capture's smallest frame (where the glow
// pass's block reaches past the frame).
//
// One run per schedule, path and size draws every frame from the start up
// to the last moment and keeps the frame of each moment. The same show then
// seeks back to the first moment (putting back the loaded state) and on from
// each drawn moment to the next, and draws them again. The grid is 10 fps,
// the lowest rate at which every scene's setup gets a frame; the seek itself
// does not depend on the rate.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/mp3_decode.h"
#include "engine/music.h"
#include "platform/headless/headless_platform.h"
#include "runtime/frame_clock.h"
#include "runtime/show_seek.h"
#include "show/segments.h"
#include "show/tracks.h"
#include "tools/capture/capture_options.h"
#include "tools/capture/offscreen_show.h"

namespace {

constexpr int kFps = 10;

struct Case {
  const char* name;
  HeadlessGl api;
  bool random;
  int width;
  int height;
};

const Case kCases[] = {
    {"Gl11Fixed640", HeadlessGl::Legacy, false, 640, 480},
    {"Gl11Random640", HeadlessGl::Legacy, true, 640, 480},
    {"Es3Fixed640", HeadlessGl::Es3, false, 640, 480},
    {"Es3Random640", HeadlessGl::Es3, true, 640, 480},
    {"Gl11FixedSmallest", HeadlessGl::Legacy, false, kMinFrameWidth, kMinFrameHeight},
    {"Gl11RandomSmallest", HeadlessGl::Legacy, true, kMinFrameWidth, kMinFrameHeight},
    {"Es3FixedSmallest", HeadlessGl::Es3, false, kMinFrameWidth, kMinFrameHeight},
    {"Es3RandomSmallest", HeadlessGl::Es3, true, kMinFrameWidth, kMinFrameHeight},
};

// The frame halfway through the first segment of every scene the loaded
// schedule plays (scenes told apart by their render procedure), in time order.
std::vector<int64_t> OneFramePerScene() {
  std::vector<SceneProc> seen;
  std::vector<int64_t> frames;
  for (size_t s = 0; s < std::size(kShowSegments); ++s) {
    const int32_t start = kShowSegments[s].start;
    const int32_t end = s + 1 < std::size(kShowSegments) ? kShowSegments[s + 1].start : kShowEndMs;
    const SceneProc render = RenderTrack.At(start);
    if (std::find(seen.begin(), seen.end(), render) != seen.end()) continue;
    seen.push_back(render);
    frames.push_back(FirstFrameAt(start + (end - start) / 2, kFps));
  }
  return frames;
}

class KeptFrame final : public FrameReceiver {
 public:
  std::vector<uint8_t> bgrx;
  void ReceiveFrame(const uint8_t* pixels, int width, int height) override {
    bgrx.assign(pixels, pixels + static_cast<size_t>(width) * height * 4);
  }
};

// The frame at ms as it stands once the read-back has landed.
std::vector<uint8_t> DrawAt(HeadlessPlatform& platform, OffscreenShow& show, int32_t ms) {
  KeptFrame kept;
  platform.SetFrameReceiver(&kept);
  show.DrawFrame(ms);
  platform.SetFrameReceiver(nullptr);
  return kept.bgrx;
}

std::vector<uint8_t> Draw(HeadlessPlatform& platform, OffscreenShow& show, int64_t frame) {
  return DrawAt(platform, show, FrameTimeMs(frame, kFps));
}

size_t PixelsApart(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  size_t apart = 0;
  for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4) {
    if (std::memcmp(&a[i], &b[i], 3) != 0) ++apart;
  }
  return apart;
}

class SeekTest : public testing::TestWithParam<Case> {};

TEST_P(SeekTest, EverySceneReachedBySeekingEqualsTheFrameDrawnFromTheStart) {
  const Case& c = GetParam();
  DecodedAudio soundtrack;
  ASSERT_EQ(DecodeMp3File("data/raredaz.mp3", 44100, soundtrack), Mp3Status::Ok);
  HeadlessPlatform platform(c.api);
  OffscreenShow show(platform, soundtrack, {c.width, c.height, c.random, /*seed=*/1});
  const std::vector<int64_t> frames = OneFramePerScene();
  ASSERT_GE(frames.size(), 9u);  // the scenes of the shuffle and the fixed ones

  std::vector<std::vector<uint8_t>> fromStart;
  for (int64_t frame = 0; frame <= frames.back(); ++frame) {
    if (frame == frames[fromStart.size()]) {
      fromStart.push_back(Draw(platform, show, frame));
    } else {
      show.DrawFrame(FrameTimeMs(frame, kFps));
    }
  }
  ASSERT_EQ(fromStart.size(), frames.size());

  int64_t next = frames.back() + 1;  // backwards to the first, then onwards
  for (size_t i = 0; i < frames.size(); ++i) {
    show.Seek(kFps, next, frames[i]);
    const std::vector<uint8_t> sought = Draw(platform, show, frames[i]);
    next = frames[i] + 1;
    ASSERT_EQ(sought.size(), fromStart[i].size());
    EXPECT_TRUE(sought == fromStart[i])
        << "frame " << frames[i] << " (" << FrameTimeMs(frames[i], kFps)
        << " ms): " << PixelsApart(sought, fromStart[i]) << " pixels apart";
  }
}

// The live show's seek takes the spectrum from the music's own samples on a
// 60 fps grid: the frame drawn after it is the one the capture's --at draws,
// forwards and backwards, on a frame of the grid or between two.
TEST(LiveSeek, GivesTheFrameTheCaptureDrawsAtThatMoment) {
  DecodedAudio soundtrack;
  ASSERT_EQ(DecodeMp3File("data/raredaz.mp3", 44100, soundtrack), Mp3Status::Ok);
  HeadlessPlatform platform(HeadlessGl::Legacy);
  OffscreenShow show(platform, soundtrack, {kMinFrameWidth, kMinFrameHeight, true, 1});
  MusicOpen("data/raredaz.mp3", /*musicOn=*/false);
  for (const int32_t ms : {150000, 64723, 81250}) {
    SeekShow(ms);
    const std::vector<uint8_t> live = DrawAt(platform, show, ms);
    RestoreLoadedSnapshot();
    show.Seek(kLiveSeekFps, 0, FirstFrameAt(ms, kLiveSeekFps));
    const std::vector<uint8_t> captured = DrawAt(platform, show, ms);
    ASSERT_EQ(live.size(), captured.size());
    EXPECT_TRUE(live == captured) << ms << " ms: " << PixelsApart(live, captured)
                                  << " pixels apart";
  }
  MusicClose();
}

INSTANTIATE_TEST_SUITE_P(PathsSchedulesSizes, SeekTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
