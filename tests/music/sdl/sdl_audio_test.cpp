#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "engine/fsound.h"
#include "engine/spectrum.h"
#include "platform/sdl/sdl_platform.h"
#include "tests/music/mp3_fixtures.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::filesystem::path kFixtures =
    std::filesystem::path(QUILLHAVEN_BINARY_DIR) / "music_fixtures";

class SdlOutput : public testing::Test {
 protected:
  void SetUp() override { SetPlatform(&platform_); }
  void TearDown() override {
    FSOUND_Close();
    unsetenv("SDL_AUDIODRIVER");
  }

  SdlPlatform platform_;
};

// SDL's dummy driver pulls on its own thread at roughly the real rate; it is
// not an exact clock, so the bounds here are loose.
TEST_F(SdlOutput, DummyDevicePullsAndThePositionFollowsIt) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const std::string file = mp3_fixtures::ToneMp3(kFixtures, {215, 2.0});
  ASSERT_FALSE(file.empty());
  ASSERT_TRUE(FSOUND_SetOutput(FSOUND_OUTPUT_WINMM));
  ASSERT_TRUE(FSOUND_Init(44100, 16, 0)) << FSOUND_GetError();
  FSoundStream* stream = FSOUND_Stream_Open(file.c_str(), FSOUND_LOOP_NORMAL | FSOUND_NORMAL, 0, 0);
  ASSERT_NE(stream, nullptr);
  ASSERT_TRUE(FSOUND_DSP_SetActive(FSOUND_DSP_GetFFTUnit(), true));
  ASSERT_EQ(FSOUND_Stream_Play(FSOUND_FREE, stream), 0);
  const Clock::time_point start = Clock::now();

  int previous = 0;
  while (Clock::now() - start < std::chrono::milliseconds(1000)) {
    const int now = FSOUND_Stream_GetTime(stream);
    ASSERT_GE(now, previous);
    previous = now;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_GT(previous, 750);
  EXPECT_LT(previous, 1250);
  const float* spectrum = FSOUND_DSP_GetSpectrum();
  EXPECT_EQ(std::max_element(spectrum, spectrum + kSpectrumBins) - spectrum, 5);
  EXPECT_GT(spectrum[5], 0.9f);
}

TEST_F(SdlOutput, UnusableDriverFailsInitWithCode3) {
  setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
  ASSERT_TRUE(FSOUND_SetOutput(FSOUND_OUTPUT_WINMM));
  EXPECT_FALSE(FSOUND_Init(44100, 16, 0));
  EXPECT_EQ(FSOUND_GetError(), FSOUND_ERR_INIT);
}

}  // namespace
