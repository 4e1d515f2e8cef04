#include "bench/sync/kick_onsets.h"

#include <cmath>
#include <numbers>

std::vector<int64_t> KickOnsets(const int16_t* stereo, int64_t frameCount, int rate) {
  constexpr double kCutoffHz = 400;
  constexpr double kOnLevel = 0.6;
  const int64_t holdFrames = rate * 3 / 10;
  // One-pole low-pass: keeps the kick's body, takes most of the clap's ping
  // and the hats out.
  const double alpha = 1 - std::exp(-2 * std::numbers::pi * kCutoffHz / rate);

  std::vector<int64_t> onsets;
  double low = 0;
  for (int64_t i = 0; i < frameCount; ++i) {
    const double mono = (stereo[2 * i] + stereo[2 * i + 1]) / 65536.0;
    low += alpha * (mono - low);
    if (std::abs(low) >= kOnLevel && (onsets.empty() || i - onsets.back() >= holdFrames)) {
      onsets.push_back(i);
    }
  }
  return onsets;
}
