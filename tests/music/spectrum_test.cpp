#include "engine/spectrum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr int kRate = 44100;

std::vector<float> Sine(double hz, double amplitude, int count = kSpectrumWindow) {
  std::vector<float> samples(count);
  for (int n = 0; n < count; ++n) {
    samples[n] = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * hz * n / kRate));
  }
  return samples;
}

// Interleaved stereo of the given per-channel gains applied to one sine.
std::vector<int16_t> StereoSine(double hz, double left, double right, int frames) {
  std::vector<int16_t> stereo(2 * frames);
  for (int n = 0; n < frames; ++n) {
    const double s = std::sin(2 * std::numbers::pi * hz * n / kRate);
    stereo[2 * n] = static_cast<int16_t>(std::lround(32767 * left * s));
    stereo[2 * n + 1] = static_cast<int16_t>(std::lround(32767 * right * s));
  }
  return stereo;
}

int Peak(const float* magnitudes) {
  return static_cast<int>(std::max_element(magnitudes, magnitudes + kSpectrumBins) - magnitudes);
}

// A tone whose frequency is the centre of bin k: k * 44100 / 1024 Hz.
double BinCentre(int k) {
  return k * static_cast<double>(kRate) / kSpectrumWindow;
}

struct ToneCase {
  double hz;
  double amplitude;
  int bin;
  float low, high;  // expected height of the peak
};

class ToneSpectrum : public testing::TestWithParam<ToneCase> {};

TEST_P(ToneSpectrum, PeaksInItsBinWithItsAmplitude) {
  const ToneCase& tone = GetParam();
  SpectrumAnalyser analyser;
  float magnitudes[kSpectrumBins];
  analyser.AnalyseMono(Sine(tone.hz, tone.amplitude).data(), magnitudes);
  EXPECT_EQ(Peak(magnitudes), tone.bin);
  EXPECT_GE(magnitudes[tone.bin], tone.low);
  EXPECT_LE(magnitudes[tone.bin], tone.high);
  // The window keeps the tone in its neighbourhood.
  for (int k = 0; k < kSpectrumBins; ++k) {
    if (std::abs(k - tone.bin) > 4) {
      EXPECT_LT(magnitudes[k], 0.01f) << "bin " << k;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Tones, ToneSpectrum,
    testing::Values(ToneCase{215, 1.0, 5, 0.97f, 1.0f},  // the show's beat bin
                    ToneCase{BinCentre(21), 1.0, 21, 0.99f, 1.0f},
                    ToneCase{BinCentre(10), 0.5, 10, 0.49f, 0.51f},  // linear, not dB
                    ToneCase{1000, 0.8, 23, 0.70f, 0.80f},           // 23.2 bins: a little lost
                    ToneCase{BinCentre(203), 1.0, 203, 0.99f, 1.0f},
                    ToneCase{12000, 1.0, 279, 0.85f, 1.0f}));

TEST(Spectrum, LoudContentIsClampedToOneAndSilenceIsZero) {
  SpectrumAnalyser analyser;
  float magnitudes[kSpectrumBins];
  // A full-scale square wave: its fundamental is 4/pi of full scale.
  std::vector<float> square = Sine(BinCentre(8), 1.0);
  for (float& s : square) s = s >= 0 ? 1.0f : -1.0f;
  analyser.AnalyseMono(square.data(), magnitudes);
  EXPECT_EQ(magnitudes[8], 1.0f);
  EXPECT_TRUE(std::all_of(magnitudes, magnitudes + kSpectrumBins,
                          [](float m) { return m >= 0.0f && m <= 1.0f; }));

  const std::vector<float> silence(kSpectrumWindow, 0.0f);
  analyser.AnalyseMono(silence.data(), magnitudes);
  EXPECT_TRUE(
      std::all_of(magnitudes, magnitudes + kSpectrumBins, [](float m) { return m == 0.0f; }));
}

TEST(Spectrum, AnalysesTheMonoMixOfBothChannels) {
  SpectrumAnalyser analyser;
  float magnitudes[kSpectrumBins];
  const int frames = 4096;
  analyser.AnalyseStereo(StereoSine(BinCentre(5), 1.0, 0.0, frames).data(), frames, 2048,
                         magnitudes);
  EXPECT_NEAR(magnitudes[5], 0.5f, 0.01f);  // one channel alone is half the mix
  analyser.AnalyseStereo(StereoSine(BinCentre(5), 1.0, -1.0, frames).data(), frames, 2048,
                         magnitudes);
  EXPECT_LT(magnitudes[5], 0.001f);  // opposite phases cancel
}

// A stream plays once: the window's frames before the start and past the end
// are silence, so a window half over either edge sees half the tone, and one
// wholly past the end sees nothing.
TEST(Spectrum, FramesOutsideTheStreamAreSilence) {
  SpectrumAnalyser analyser;
  float magnitudes[kSpectrumBins];
  const int frames = 2048;
  const std::vector<int16_t> stereo = StereoSine(BinCentre(10), 1.0, 1.0, frames);
  analyser.AnalyseStereo(stereo.data(), frames, frames, magnitudes);
  EXPECT_NEAR(magnitudes[10], 0.5f, 0.02f);
  analyser.AnalyseStereo(stereo.data(), frames, 0, magnitudes);
  EXPECT_NEAR(magnitudes[10], 0.5f, 0.02f);
  analyser.AnalyseStereo(stereo.data(), frames, 5 * frames + 100, magnitudes);
  EXPECT_TRUE(
      std::all_of(magnitudes, magnitudes + kSpectrumBins, [](float m) { return m == 0.0f; }));
}

TEST(Spectrum, AtMsLooksAtThatMillisecond) {
  // First second 215 Hz, second second 1000 Hz.
  std::vector<int16_t> stereo = StereoSine(215, 1.0, 1.0, 2 * kRate);
  const std::vector<int16_t> second = StereoSine(1000, 1.0, 1.0, kRate);
  std::copy(second.begin(), second.end(), stereo.begin() + 2 * kRate);
  float magnitudes[kSpectrumBins];
  SpectrumAtMs(stereo.data(), 2 * kRate, kRate, 500, magnitudes);
  EXPECT_EQ(Peak(magnitudes), 5);
  SpectrumAtMs(stereo.data(), 2 * kRate, kRate, 1500, magnitudes);
  EXPECT_EQ(Peak(magnitudes), 23);
}

}  // namespace
