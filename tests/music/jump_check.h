// Jumps about in a playing stream of a two-tone file and checks, right after
// each jump and as the music runs on from there, the position and the
// spectrum. Shared by the tests of every output: silent, SDL, the sound
// server, waveOut.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "engine/fsound.h"
#include "engine/spectrum.h"
#include "tests/music/mp3_fixtures.h"

namespace jump_check {

// 215 Hz (bin 5) for 1 s, then 860 Hz (bin 20) for 1 s; then the file ends.
inline std::string Fixture(const std::filesystem::path& folder) {
  return mp3_fixtures::TwoTonesMp3(folder, 215, 860, 1.0);
}

struct Moment {
  int ms;
  int bin;  // the tone heard there, -1 for silence
  const char* what;
};

// Each moment and kRunMs after it lie in the same stretch of the file.
inline constexpr Moment kJumps[] = {
    {1100, 20, "forward into the second tone"},
    {150, 5, "back into the first tone"},
    {2600, -1, "forward past the end of the file"},
    {1300, 20, "back from past the end"},
    {0, 5, "back to the start"},
};
inline constexpr int kRunMs = 300;

// How an output may differ from the ideal clock: lagMs, how long its
// position may hold on the new moment before the device plays it; slackMs,
// how far its pace may stray over kRunMs.
struct Tolerance {
  int lagMs;
  int slackMs;
};

inline double MsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// The spectrum has its peak in bin (above least), or is silent for bin -1.
inline void ExpectTone(const float* spectrum, int bin, float least) {
  if (bin < 0) {
    EXPECT_TRUE(std::all_of(spectrum, spectrum + kSpectrumBins, [](float m) { return m == 0; }))
        << "silence expected";
    return;
  }
  EXPECT_EQ(std::max_element(spectrum, spectrum + kSpectrumBins) - spectrum, bin);
  EXPECT_GT(spectrum[bin], least);
}

// stream plays the fixture with the FFT unit active.
inline void ExpectJumps(FSoundStream* stream, Tolerance tolerance) {
  using std::chrono::steady_clock;
  for (const Moment& moment : kJumps) {
    SCOPED_TRACE(moment.what);
    const steady_clock::time_point asked = steady_clock::now();
    ASSERT_TRUE(FSOUND_Stream_SetTime(stream, moment.ms)) << FSOUND_GetError();
    const int at = FSOUND_Stream_GetTime(stream);
    // At the start half the window lies before the file: half the height.
    ExpectTone(FSOUND_DSP_GetSpectrum(), moment.bin, moment.ms == 0 ? 0.4f : 0.9f);
    EXPECT_GE(at, moment.ms);
    // A device whose reported position runs ahead of the ideal clock (Wine's
    // waveOut) may already be past the moment by its slack.
    EXPECT_LE(at, moment.ms + MsSince(asked) + 1 + tolerance.slackMs);

    // The last position read, and when (since the jump was asked for) the
    // read began and ended.
    int previous = at;
    double readFrom = 0, readTo = 0;
    while (readTo < kRunMs) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      readFrom = MsSince(asked);
      const int position = FSOUND_Stream_GetTime(stream);
      readTo = MsSince(asked);
      ASSERT_GE(position, previous) << "never back between jumps";
      previous = position;
    }
    EXPECT_GE(previous, moment.ms + readFrom - tolerance.lagMs - tolerance.slackMs)
        << "runs on from the new moment";
    EXPECT_LE(previous, moment.ms + readTo + tolerance.slackMs);
    ExpectTone(FSOUND_DSP_GetSpectrum(), moment.bin, 0.9f);
  }
}

}  // namespace jump_check
