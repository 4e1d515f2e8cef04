#include "engine/spectrum.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <unsupported/Eigen/FFT>
#include <vector>

namespace {

// |X[k]| of a sine of amplitude A under a Hann window is A * sum(w) / 2, and
// sum(w) = N / 2 for the periodic window: scale by 4 / N to read A back.
constexpr float kMagnitudeScale = 4.0f / kSpectrumWindow;

}  // namespace

struct SpectrumAnalyser::Plan {
  Eigen::FFT<float> fft;
  std::vector<float> window = std::vector<float>(kSpectrumWindow);
  std::vector<float> input = std::vector<float>(kSpectrumWindow);
  // The lower half and the Nyquist bin are used.
  std::vector<std::complex<float>> output = std::vector<std::complex<float>>(kSpectrumWindow);
};

SpectrumAnalyser::SpectrumAnalyser() : plan_(std::make_unique<Plan>()) {
  Plan& plan = *plan_;
  plan.fft.SetFlag(Eigen::FFT<float>::HalfSpectrum);
  for (int n = 0; n < kSpectrumWindow; ++n) {
    plan.window[n] =
        static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * n / kSpectrumWindow));
  }
  // The first transform builds the plan and the FFT's scratch buffers; do it
  // here so that Analyse never allocates.
  plan.fft.fwd(plan.output.data(), plan.input.data(), kSpectrumWindow);
}

SpectrumAnalyser::~SpectrumAnalyser() = default;

void SpectrumAnalyser::AnalyseMono(const float* mono, float* magnitudes) {
  Plan& plan = *plan_;
  for (int n = 0; n < kSpectrumWindow; ++n) plan.input[n] = mono[n] * plan.window[n];
  plan.fft.fwd(plan.output.data(), plan.input.data(), kSpectrumWindow);
  for (int k = 0; k < kSpectrumBins; ++k) {
    magnitudes[k] = std::clamp(std::abs(plan.output[k]) * kMagnitudeScale, 0.0f, 1.0f);
  }
}

void SpectrumAnalyser::AnalyseStereo(const int16_t* stereo, int64_t frameCount, int64_t centre,
                                     float* magnitudes) {
  float mono[kSpectrumWindow];
  int64_t frame = centre - kSpectrumWindow / 2;
  for (int n = 0; n < kSpectrumWindow; ++n, ++frame) {
    if (frame < 0 || frame >= frameCount) {
      mono[n] = 0.0f;
      continue;
    }
    const int left = stereo[2 * frame], right = stereo[2 * frame + 1];
    mono[n] = static_cast<float>(left + right) * (1.0f / 65536.0f);
  }
  AnalyseMono(mono, magnitudes);
}

void SpectrumAtMs(const int16_t* stereo, int64_t frameCount, int rate, int64_t ms,
                  float* magnitudes) {
  SpectrumAnalyser analyser;
  analyser.AnalyseStereo(stereo, frameCount, ms * rate / 1000, magnitudes);
}
