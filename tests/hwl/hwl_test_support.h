// Small builders shared by the HWL tests: hand-made files, generated
// pictures and the measures the round trips are judged by.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "hwl/hwl_format.h"

namespace hwltest {

// Header + tables + raw stream bytes, exactly as given (no packing done here).
struct FileBuilder {
  HwlHeader header{};
  std::vector<uint8_t> bytes;

  FileBuilder(int width, int height, int depth, int levels) {
    std::memcpy(header.Magic, "HWL", 3);
    header.Width = static_cast<uint16_t>(width);
    header.Height = static_cast<uint16_t>(height);
    header.Depth = static_cast<uint8_t>(depth);
    header.Levels = static_cast<uint8_t>(levels);
  }
  FileBuilder& Table(std::initializer_list<double> entries) {
    for (double entry : entries) {
      uint64_t bits;
      std::memcpy(&bits, &entry, 8);
      for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    }
    return *this;
  }
  FileBuilder& Channel(int c, uint32_t codeCount, uint32_t valueCount, int valueBits,
                       std::initializer_list<uint8_t> codeBytes,
                       std::initializer_list<uint8_t> valueBytes) {
    header.CodeCount[c] = codeCount;
    header.ValueCount[c] = valueCount;
    header.ValueBits[c] = static_cast<uint8_t>(valueBits);
    bytes.insert(bytes.end(), codeBytes);
    bytes.insert(bytes.end(), valueBytes);
    return *this;
  }
  std::vector<uint8_t> File() const {
    uint8_t head[kHwlHeaderSize];
    PackHwlHeader(header, head);
    std::vector<uint8_t> file(head, head + kHwlHeaderSize);
    file.insert(file.end(), bytes.begin(), bytes.end());
    return file;
  }
};

inline uint64_t Fnv1a(const uint8_t* data, size_t size) {
  uint64_t hash = 0xcbf29ce484222325ull;
  for (size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 0x100000001b3ull;
  return hash;
}

// A picture with what real pictures have: a flat area (zero details, where
// the decoder smooths), gradients, a curved ramp and fine texture. Integer maths only,
// so it is the same on every platform.
inline std::vector<uint8_t> TestPicture(int width, int height, int channels) {
  std::vector<uint8_t> samples(size_t(width) * height * channels);
  uint32_t noise = 12345;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      noise = noise * 1103515245u + 12345u;
      for (int c = 0; c < channels; ++c) {
        int v;
        if (x < width / 2 && y < height / 2)
          v = 40 + 60 * c;  // flat
        else if (x >= width / 2 && y < height / 2)
          v = (x * 255 / width + y * (c + 1)) & 255;  // gradient
        else if (x < width / 2)
          v = (x * x + (y - height / 2) * (y - height / 2)) * (200 - 40 * c) /
              (width * width / 4 + height * height / 4);  // curved ramp
        else
          v = 128 + int((noise >> (16 + 2 * c)) % 64) - 32;  // texture
        samples[(size_t(y) * width + x) * channels + c] = static_cast<uint8_t>(v);
      }
    }
  }
  return samples;
}

// PSNR in dB over equal-length sample arrays (infinity when equal).
inline double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) sum += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
  if (sum == 0) return INFINITY;
  return 10 * std::log10(255.0 * 255.0 / (sum / a.size()));
}

}  // namespace hwltest
