// The waveOut output pulls from its source on a thread of its own, in whole
// buffers, and stops pulling once destroyed. Needs a sound device; on a
// machine without one the open fails and the test says so.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>

#include "engine/fsound.h"
#include "platform/win32/win32_platform.h"
#include "tests/music/jump_check.h"

namespace {

class CountingSource final : public AudioSource {
 public:
  void Render(int16_t* frames, int frameCount) override {
    if (std::this_thread::get_id() == mainThread) onMainThread = true;
    for (int n = 0; n < 2 * frameCount; ++n) frames[n] = 0;
    frameSizes.fetch_or(frameCount == 1024 ? 1 : 2);
    calls.fetch_add(1);
    rendered.fetch_add(frameCount);
  }
  std::thread::id mainThread = std::this_thread::get_id();
  std::atomic<bool> onMainThread{false};
  std::atomic<int> frameSizes{0};  // bit 1: a whole buffer, bit 2: anything else
  std::atomic<int> calls{0};
  std::atomic<int64_t> rendered{0};
};

TEST(WaveOutDevice, PullsWholeBuffersOnItsOwnThreadUntilDestroyed) {
  Win32Platform platform(GetModuleHandleA(nullptr), SW_SHOWNORMAL);
  CountingSource source;
  auto device = platform.OpenAudioDevice(44100, source);
  if (!device) GTEST_SKIP() << "no sound device here (waveOutOpen failed)";
  // More pulls than the queue holds: the device must have handed buffers back.
  for (int waited = 0; source.calls.load() < 12 && waited < 5000; waited += 10) Sleep(10);
  EXPECT_GE(source.calls.load(), 12);
  EXPECT_FALSE(source.onMainThread.load());
  EXPECT_EQ(source.frameSizes.load(), 1);
  device.reset();
  const int callsAtStop = source.calls.load();
  Sleep(200);
  EXPECT_EQ(source.calls.load(), callsAtStop);
}

// The device's own play position: never back, never ahead of what it took,
// behind it by the queue, and keeping pace with what the device consumes.
// The pace is compared with what it took, not with the wall clock: an
// emulated device on a busy machine plays slower than real time, and that
// is the device's clock, which the show follows either way.
TEST(WaveOutDevice, ReportsThePlayPositionBehindWhatItTook) {
  constexpr int64_t kQueueFrames = 4 * 1024;  // what the device keeps queued
  Win32Platform platform(GetModuleHandleA(nullptr), SW_SHOWNORMAL);
  CountingSource source;
  auto device = platform.OpenAudioDevice(44100, source);
  if (!device) GTEST_SKIP() << "no sound device here (waveOutOpen failed)";
  int64_t previous = 0, mostHeld = 0;
  // Reads the device every 5 ms for ms milliseconds, or until something is heard.
  auto watch = [&](int ms, bool untilHeard) {
    for (int waited = 0; waited < ms && !(untilHeard && previous > 0); waited += 5) {
      const int64_t rendered = source.rendered.load();
      const int64_t heard = device->HeardFrames();
      ASSERT_GE(heard, previous) << "never back (and -1 would be a device that cannot tell)";
      ASSERT_LE(heard, source.rendered.load()) << "never ahead of what it took";
      mostHeld = std::max(mostHeld, rendered - heard);
      previous = heard;
      Sleep(5);
    }
  };
  watch(5000, true);
  if (HasFatalFailure()) return;
  ASSERT_GT(previous, 0) << "nothing heard in 5 s";
  const int64_t first = previous, firstRendered = source.rendered.load();
  watch(1000, false);
  if (HasFatalFailure()) return;
  const int64_t heard = previous - first, taken = source.rendered.load() - firstRendered;
  EXPECT_GT(heard, kQueueFrames) << "the position advances while the sound plays";
  EXPECT_NEAR(static_cast<double>(heard), static_cast<double>(taken), kQueueFrames + 1024)
      << "the position follows what the device consumed";
  EXPECT_GT(mostHeld, 1024) << "the queue holds more than one buffer ahead of the speaker";
}

// A flush resets the device: what it was given counts as heard at once
// (the position re-based on it, never past it), and the play position then
// lags what it took by the queue again, as before (at its most: Wine's
// position leads what is heard and at times catches up with what it took).
TEST(WaveOutDevice, FlushRebasesThePlayPosition) {
  Win32Platform platform(GetModuleHandleA(nullptr), SW_SHOWNORMAL);
  CountingSource source;
  auto device = platform.OpenAudioDevice(44100, source);
  if (!device) GTEST_SKIP() << "no sound device here (waveOutOpen failed)";
  for (int waited = 0; device->HeardFrames() <= 0 && waited < 5000; waited += 5) Sleep(5);
  ASSERT_GT(device->HeardFrames(), 0) << "nothing heard in 5 s";
  Sleep(300);
  for (int flush = 0; flush < 3; ++flush) {
    SCOPED_TRACE(testing::Message() << "flush " << flush);
    device->Flush();
    const int64_t given = source.rendered.load();
    int64_t heard = device->HeardFrames(), previous = heard;
    for (int waited = 0; heard < given && waited < 1000; waited += 2) {
      Sleep(2);
      heard = device->HeardFrames();
      ASSERT_GE(heard, previous) << "never back";
      ASSERT_LE(heard, source.rendered.load()) << "never ahead of what it took";
      previous = heard;
    }
    EXPECT_GE(heard, given) << "the dropped frames count as heard";
    int64_t mostHeld = 0;
    for (int waited = 0; waited < 400; waited += 5) {
      const int64_t rendered = source.rendered.load();
      heard = device->HeardFrames();
      ASSERT_GE(heard, previous) << "never back";
      mostHeld = std::max(mostHeld, rendered - heard);
      previous = heard;
      Sleep(5);
    }
    EXPECT_GT(heard, given + 4 * 1024) << "plays on after the flush";
    EXPECT_GT(mostHeld, 1024) << "the queue ahead of the speaker is counted again";
  }
}

// The sound layer on waveOut: the position holds on each jump until the
// device plays the new moment, then runs on from it; the spectrum is the
// new moment's. Wine's device may run slow on a busy machine: loose pace.
TEST(WaveOutDevice, TheSoundLayerJumps) {
  Win32Platform platform(GetModuleHandleA(nullptr), SW_SHOWNORMAL);
  SetPlatform(&platform);
  const std::filesystem::path fixtures =
      std::filesystem::path(QUILLHAVEN_BINARY_DIR) / "music_fixtures";
  const std::string file = jump_check::Fixture(fixtures);
  ASSERT_FALSE(file.empty()) << "the Linux tests make the fixture";
  ASSERT_TRUE(FSOUND_SetOutput(FSOUND_OUTPUT_WINMM));
  if (!FSOUND_Init(44100, 16, 0)) GTEST_SKIP() << "no sound device here";
  FSoundStream* stream = FSOUND_Stream_Open(file.c_str(), FSOUND_LOOP_NORMAL | FSOUND_NORMAL, 0, 0);
  ASSERT_NE(stream, nullptr) << FSOUND_GetError();
  ASSERT_TRUE(FSOUND_DSP_SetActive(FSOUND_DSP_GetFFTUnit(), true));
  ASSERT_EQ(FSOUND_Stream_Play(FSOUND_FREE, stream), 0);
  for (int waited = 0; FSOUND_Stream_GetTime(stream) == 0 && waited < 5000; waited += 5) Sleep(5);
  ASSERT_GT(FSOUND_Stream_GetTime(stream), 0) << "nothing heard in 5 s";
  jump_check::ExpectJumps(stream, {200, 80});
  FSOUND_Close();
}

TEST(WaveOutDevice, AnImpossibleFormatGivesNoDevice) {
  Win32Platform platform(GetModuleHandleA(nullptr), SW_SHOWNORMAL);
  CountingSource source;
  EXPECT_EQ(platform.OpenAudioDevice(0, source), nullptr);
  EXPECT_EQ(source.calls.load(), 0);
}

}  // namespace
