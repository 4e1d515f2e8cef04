#include "engine/spectrum.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// |X[k]| of a sine of amplitude A under a Hann window is A * sum(w) / 2, and
// sum(w) = N / 2 for the periodic window: scale by 4 / N to read A back.
constexpr float kMagnitudeScale = 4.0f / kSpectrumWindow;

}  // namespace

SpectrumAnalyser::SpectrumAnalyser()
    : window_(kSpectrumWindow), input_(kSpectrumWindow), output_(kSpectrumWindow) {
  fft_.SetFlag(Eigen::FFT<float>::HalfSpectrum);
  for (int n = 0; n < kSpectrumWindow; ++n) {
    window_[n] =
        static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * n / kSpectrumWindow));
  }
  // The first transform builds the plan and the FFT's scratch buffers; do it
  // here so that Analyse never allocates.
  fft_.fwd(output_.data(), input_.data(), kSpectrumWindow);
}

void SpectrumAnalyser::AnalyseMono(const float* mono, float* magnitudes) {
  for (int n = 0; n < kSpectrumWindow; ++n) input_[n] = mono[n] * window_[n];
  fft_.fwd(output_.data(), input_.data(), kSpectrumWindow);
  for (int k = 0; k < kSpectrumOutputBins; ++k) {
    magnitudes[k] = std::clamp(std::abs(output_[k]) * kMagnitudeScale, 0.0f, 1.0f);
  }
}

void SpectrumAnalyser::AnalyseStereo(const int16_t* stereo, int64_t frameCount, int64_t centre,
                                     bool looping, float* magnitudes) {
  float mono[kSpectrumWindow];
  int64_t frame = centre - kSpectrumWindow / 2;
  for (int n = 0; n < kSpectrumWindow; ++n, ++frame) {
    int64_t index = frame;
    if (index >= frameCount && looping && frameCount > 0) index %= frameCount;
    if (index < 0 || index >= frameCount) {
      mono[n] = 0.0f;
      continue;
    }
    const int left = stereo[2 * index], right = stereo[2 * index + 1];
    mono[n] = static_cast<float>(left + right) * (1.0f / 65536.0f);
  }
  AnalyseMono(mono, magnitudes);
}

void SpectrumAtMs(const int16_t* stereo, int64_t frameCount, int rate, int64_t ms, bool looping,
                  float* magnitudes) {
  SpectrumAnalyser analyser;
  analyser.AnalyseStereo(stereo, frameCount, ms * rate / 1000, looping, magnitudes);
}
