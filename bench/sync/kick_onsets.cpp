#include "bench/sync/kick_onsets.h"

#include <cmath>
#include <numbers>

std::vector<int64_t> KickOnsets(const int16_t* stereo, int64_t frameCount, int rate) {
  constexpr double kCutoffHz = 400;
  constexpr double kOnLevel = 0.5, kOffLevel = 0.25;
  const int64_t rearmFrames = rate / 4;
  // One-pole low-pass: keeps the kick's body, takes most of the clap's ping
  // and the hats out.
  const double alpha = 1 - std::exp(-2 * std::numbers::pi * kCutoffHz / rate);

  std::vector<int64_t> onsets;
  double low = 0;
  int64_t quietSince = 0;
  bool armed = true;
  for (int64_t i = 0; i < frameCount; ++i) {
    const double mono = (stereo[2 * i] + stereo[2 * i + 1]) / 65536.0;
    low += alpha * (mono - low);
    const double level = std::abs(low);
    if (armed && level >= kOnLevel) {
      onsets.push_back(i);
      armed = false;
    }
    if (level >= kOffLevel) {
      quietSince = i;
    } else if (!armed && i - quietSince >= rearmFrames) {
      armed = true;
    }
  }
  return onsets;
}
