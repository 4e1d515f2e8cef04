/*
 * Runs the frame loop against a scripted clock and a fake platform and checks the order of
 * everything a frame does. Each of the six tracks is filled with a traced procedure that logs its
 * name and the current time, and the platform's pump and swap hooks log into the same list, so
 * every test compares one ordered trace. The scripted clock hands out one time per frame and moves
 * to the next frame only when its spectrum is taken, so its frame count tells how many frames the
 * loop ran. The trace, the tracks and Running are globals, which is why SetUp resets all of them
 * before each test.
 */
#include "runtime/frame_loop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/brdWinAPI.h"
#include "engine/gl.h"
#include "platform/fake/fake_platform.h"
#include "platform/fake/recording_gl.h"
#include "runtime/show_clock.h"
#include "runtime/timeline.h"
#include "show/show_state.h"

namespace {

// Shared across all traced procedures, since a track entry is a plain function and cannot carry
// state of its own; it is cleared in SetUp and again between cases.
std::vector<std::string> trace;

// The name as a template argument gives each track its own distinct captureless function, which
// fits a track entry; CurrentMs is the time the loop set for the frame.
template <const char* Name>
void Traced() {
  trace.push_back(std::string(Name) + "@" + std::to_string(CurrentMs));
}
// Arrays with linkage, as a pointer template argument needs.
constexpr char kBackground[] = "background", kSetup[] = "setup", kRender[] = "render",
               kOverlay1[] = "overlay1", kOverlay2[] = "overlay2", kAfterSwap[] = "afterswap";

// Plays back a list of times; the spectrum's bin 0 carries the frame number.
class ScriptedClock final : public ShowClock {
 public:
  explicit ScriptedClock(std::vector<int32_t> times) : times_(std::move(times)) {}
  // TimeMs does not advance the frame, so the time read before the spectrum is taken belongs to
  // the frame that spectrum closes; at() throws if the loop asks for more frames than scripted.
  int32_t TimeMs() override { return times_.at(frame_); }
  void GetSpectrum(float* destination) override {
    for (int i = 0; i < kSpectrumBins; ++i) destination[i] = 0;
    // The frame number goes in first and the count moves on after, so the first frame sees 0 and
    // the third sees 2.
    destination[0] = static_cast<float>(frame_++);
  }
  int frames() const { return frame_; }

 private:
  std::vector<int32_t> times_;
  int frame_ = 0;
};

class FrameLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetPlatform(&platform_);
    RecordingGl::Install();
    trace.clear();
    for (TrackTable* track : {&BackgroundTrack, &SetupTrack, &RenderTrack, &OverlayTrack1,
                              &OverlayTrack2, &AfterSwapTrack}) {
      track->Fill(0, kTimelineLast, NoOpScene);
    }
    BackgroundTrack.Fill(0, kTimelineLast, Traced<kBackground>);
    SetupTrack.Fill(0, kTimelineLast, Traced<kSetup>);
    RenderTrack.Fill(0, kTimelineLast, Traced<kRender>);
    OverlayTrack1.Fill(0, kTimelineLast, Traced<kOverlay1>);
    OverlayTrack2.Fill(0, kTimelineLast, Traced<kOverlay2>);
    AfterSwapTrack.Fill(0, kTimelineLast, Traced<kAfterSwap>);
    // The pump and swap land in the trace between the track calls, which pins their order.
    platform_.onSwap = [] { trace.push_back("swap"); };
    platform_.onPump = [] { trace.push_back("pump"); };
    // An earlier test that meets Escape leaves Running false.
    Running = true;
  }
  void TearDown() override { SetPlatform(nullptr); }

  FakePlatform platform_;
};

TEST_F(FrameLoopTest, OneFrameCallsTheTracksAroundTheSwapWithOneTime) {
  ScriptedClock clock({155200});
  // 155200 is already past the show's end, so exactly one frame runs: pump, five tracks, swap,
  // then the after-swap track, all at the same time.
  RunFrameLoop(clock);
  const std::vector<std::string> expected = {
      "pump",          "background@155200", "setup@155200",
      "render@155200", "overlay1@155200",   "overlay2@155200",
      "swap",          "afterswap@155200"};
  EXPECT_EQ(trace, expected);
  ASSERT_FALSE(RecordingGl::Log().empty());
  EXPECT_EQ(RecordingGl::Log().front().ToString(),
            "glClear(" + std::to_string(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT) + ")");
}

// With 0, 16, 155119, 155120, 155136 the loop stops after 155120, the first time at or past the
// end, so 155136 is never read; with 155119, 155121 it stops after the second frame.
TEST_F(FrameLoopTest, EndsAfterTheFirstFrameAtOrPastTheEnd) {
  const struct {
    std::vector<int32_t> times;
    int frames;
  } cases[] = {
      {{0, 16, 155119, 155120, 155136}, 4},
      {{155119, 155121, 155200}, 2},
      {{200000, 0}, 1},  // past the table: drawn with its last entries, then stop
  };
  for (const auto& c : cases) {
    trace.clear();
    ScriptedClock clock(c.times);
    RunFrameLoop(clock);
    EXPECT_EQ(clock.frames(), c.frames);
    EXPECT_EQ(trace.back(), "afterswap@" + std::to_string(c.times[c.frames - 1]));
  }
}

TEST_F(FrameLoopTest, EscapeInTheFirstFrameStillCompletesIt) {
  platform_.quitAsked = true;  // the first pump meets Escape
  ScriptedClock clock({40, 56});
  RunFrameLoop(clock);
  EXPECT_FALSE(Running);
  // 8 entries: the pump, the six tracks and the swap.
  EXPECT_EQ(clock.frames(), 1);
  EXPECT_EQ(trace.back(), "afterswap@40");
  EXPECT_EQ(trace.size(), 8u);
}

TEST_F(FrameLoopTest, FrameLogicRunsTheSixTracksWithoutMessageClearOrSwap) {
  ScriptedClock clock({5000});
  RunFrameLogic(clock);
  const std::vector<std::string> expected = {"background@5000", "setup@5000",    "render@5000",
                                             "overlay1@5000",   "overlay2@5000", "afterswap@5000"};
  EXPECT_EQ(trace, expected);
  EXPECT_TRUE(RecordingGl::Calls("glClear").empty());
  EXPECT_EQ(Spectrum[0], 0.0f);  // the clock's first spectrum, taken once
  EXPECT_EQ(clock.frames(), 1);
}

TEST_F(FrameLoopTest, TracksSeeTheFrameSpectrum) {
  float seen = -1;
  // Static so the captureless lambda stored in the track can reach it.
  static float* seenPointer;
  seenPointer = &seen;
  RenderTrack.Fill(0, kTimelineLast, [] { *seenPointer = Spectrum[0]; });
  ScriptedClock clock({0, 10, 155120});
  RunFrameLoop(clock);
  EXPECT_EQ(seen, 2.0f);  // the third frame's spectrum
}

}  // namespace
