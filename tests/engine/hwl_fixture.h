// Tiny HWL pictures written at test time with the project's encoder, so the
// engine tests need no binary fixtures. Levels 0 and 8-bit values keep small
// pictures close to their source; tests compare against what the decoder
// itself returns, never against the source values.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "hwl/hwl_encoder.h"
#include "hwl/hwl_format.h"

// rgb(x, y, channel) gives the sample (0..255) of channel 0 = R, 1 = G, 2 = B.
using SampleFunction = std::function<double(int x, int y, int channel)>;

inline void WriteColourHwl(const std::string& file, int width, int height,
                           const SampleFunction& rgb) {
  const size_t n = size_t(width) * height;
  std::vector<double> planes[6];
  for (auto& plane : planes) plane.assign(n, 0.0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < 3; ++c) planes[c][size_t(y) * width + x] = rgb(x, y, c);
    }
  }
  RgbToYuvPlanes(planes[0].data(), planes[1].data(), planes[2].data(), planes[3].data(),
                 planes[4].data(), planes[5].data(), width, height, width, height, 0);
  std::vector<int32_t> ints[3];
  for (auto& plane : ints) plane.assign(n, 0);
  HwlTable tables[3] = {};
  QuantisePlanes(planes[3].data(), planes[4].data(), planes[5].data(), ints[0].data(),
                 ints[1].data(), ints[2].data(), width, height, 0, 8, 8, 8, tables[0], tables[1],
                 tables[2]);
  ASSERT_TRUE(WriteHwlFile(file, ints[0].data(), ints[1].data(), ints[2].data(), width, height,
                           kHwlColourDepth, 0, tables[0], tables[1], tables[2], 8, 8, 8));
}

inline void WriteGreyHwl(const std::string& file, int width, int height,
                         const std::function<double(int x, int y)>& grey) {
  const size_t n = size_t(width) * height;
  std::vector<double> samples(n), coefficients(n);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) samples[size_t(y) * width + x] = grey(x, y);
  }
  ForwardWavelet(samples.data(), coefficients.data(), width, height, width, height, 0);
  std::vector<int32_t> ints(n);
  HwlTable table = {};
  QuantisePlane(coefficients.data(), ints.data(), width, height, 0, 8, table);
  ASSERT_TRUE(WriteHwlFile(file, ints.data(), nullptr, nullptr, width, height, kHwlGreyDepth, 0,
                           table, nullptr, nullptr, 8, 0, 0));
}

// A file that is only a 36-byte header with the given fields.
inline void WriteHeaderOnly(const std::string& file, int width, int height, int depth) {
  HwlHeader header{};
  std::memcpy(header.Magic, "HWL", 3);
  header.Width = uint16_t(width);
  header.Height = uint16_t(height);
  header.Depth = uint8_t(depth);
  header.ValueBits[0] = header.ValueBits[1] = header.ValueBits[2] = 8;
  uint8_t bytes[kHwlHeaderSize];
  PackHwlHeader(header, bytes);
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes), sizeof bytes);
}
