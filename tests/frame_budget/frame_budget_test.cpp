// Once the show is loaded, no frame allocates: the whole Timeline is played
// against the shipped data, with both schedules, every scene and every beat
// path, while the global operator new counts; and a seek over all of it.
#include <gtest/gtest.h>

#include "engine/mp3_decode.h"
#include "platform/fake/fake_platform.h"
#include "platform/fake/null_gl.h"
#include "runtime/frame_clock.h"
#include "runtime/frame_loop.h"
#include "runtime/production.h"
#include "runtime/show_clock.h"
#include "runtime/show_seek.h"
#include "runtime/timeline.h"
#include "show/random.h"
#include "show/settings.h"
#include "show/show_state.h"
#include "tests/support/allocation_counter.h"

namespace {

// Steps through the Timeline; the spectrum alternates between loud and
// silent every other frame, so every rising and falling threshold of the
// background, the overlays, the plasma and the greetings is crossed.
class SteppingClock final : public ShowClock {
 public:
  int32_t ms = 0;
  int frame = 0;
  int32_t TimeMs() override { return ms; }
  void GetSpectrum(float* destination) override {
    const float level = (frame++ / 2) % 2 ? 1.0f : 0.0f;
    for (int bin = 0; bin < kSpectrumBins; ++bin) destination[bin] = level;
  }
};

class FrameBudgetTest : public ::testing::TestWithParam<bool> {};

TEST_P(FrameBudgetTest, NoFrameOfTheShowAllocates) {
  FakePlatform platform;
  platform.events.reserve(1 << 16);  // the fake's own log must not grow inside a frame
  SetPlatform(&platform);
  ProductionSettings = kDefaultSettings;
  ProductionSettings.Fullscreen = false;
  ProductionSettings.PlayRandom = GetParam();
  SeedRandom(7);
  LoadShow();  // from the repository root: the shipped data/
  InstallNullGl();

  SteppingClock clock;
  int allocatingFrames = 0;
  // 13 ms apart: every scene's 101-entry setup window gets several frames.
  for (clock.ms = 0; clock.ms <= kTimelineLast && allocatingFrames < 5; clock.ms += 13) {
    const size_t before = AllocationCount();
    RunFrame(clock);
    const size_t count = AllocationCount() - before;  // before the report allocates
    if (count != 0) {
      ++allocatingFrames;
      ADD_FAILURE() << "the frame at " << clock.ms << " ms allocated " << count << " times";
    }
  }

  // A seek backwards over the whole show on a frame clock's grid: the loaded
  // state put back and every frame's logic run again, with nothing allocated.
  DecodedAudio silence;
  silence.rate = 44100;
  FrameClock frameClock(silence);
  const size_t before = AllocationCount();
  SeekFrameGrid(frameClock, 60, FirstFrameAt(kShowEndMs, 60) + 1, FirstFrameAt(kShowEndMs, 60));
  EXPECT_EQ(AllocationCount() - before, 0u) << "the seek allocated";

  UnloadShow();
  SetPlatform(nullptr);
  ProductionSettings = kDefaultSettings;
}

INSTANTIATE_TEST_SUITE_P(Schedules, FrameBudgetTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Random" : "Fixed"; });

}  // namespace
