// The picture both HWL benchmarks encode: smooth colour fields with fine
// detail, a stand-in for the show's pictures that leaves most wavelet
// coefficients non-zero.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace hwlbench {

// width x height x channels samples, R, G, B or grey, row-major.
inline std::vector<uint8_t> MakeSamples(int width, int height, int channels) {
  std::vector<uint8_t> samples(size_t(width) * height * channels);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < channels; ++c) {
        const double v = 128 + 60 * std::sin(x * (0.02 + 0.01 * c)) * std::cos(y * 0.03) +
                         30 * std::sin((x + y) * 0.2 + c) + ((x * 7 + y * 13) % 9);
        samples[(size_t(y) * width + x) * channels + c] =
            static_cast<uint8_t>(std::clamp(v, 0.0, 255.0));
      }
  return samples;
}

}  // namespace hwlbench
