#include "runtime/frame_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr int kRate = 44100;

// One second of a full-scale tone on bin 5 in both channels.
DecodedAudio OneSecondTone() {
  DecodedAudio audio;
  audio.rate = kRate;
  audio.frames = kRate;
  audio.samples.resize(2 * kRate);
  const double hz = 5.0 * kRate / kSpectrumWindow;
  for (int n = 0; n < kRate; ++n) {
    const auto value =
        static_cast<int16_t>(32767 * std::sin(2 * std::numbers::pi * hz * n / kRate));
    audio.samples[2 * n] = audio.samples[2 * n + 1] = value;
  }
  return audio;
}

// The frame clock hears the soundtrack as the stream plays it: once, then
// silence while the show runs on past its end.
TEST(FrameClock, SpectrumIsTheToneWhileItLastsAndSilenceAfter) {
  const DecodedAudio tone = OneSecondTone();
  FrameClock clock(tone);
  const struct {
    int32_t ms;
    bool toneHeard;
  } cases[] = {{500, true}, {980, true}, {1020, false}, {1500, false}, {155120, false}};
  for (const auto& c : cases) {
    clock.SetTimeMs(c.ms);
    float spectrum[kSpectrumBins];
    clock.GetSpectrum(spectrum);
    EXPECT_EQ(clock.TimeMs(), c.ms);
    if (c.toneHeard) {
      EXPECT_GT(spectrum[5], 0.9f) << c.ms << " ms";
    } else {
      EXPECT_TRUE(std::all_of(spectrum, spectrum + kSpectrumBins, [](float m) { return m == 0; }))
          << c.ms << " ms";
    }
  }
}

}  // namespace
