// The loader decodes a few rows of every pass at a time, each row's symbols
// from where its row starts: a small picture on one thread, a large one on
// two, each from the middle of its own half. It must give what the public steps give one after
// another over whole planes: for tables of every kind (ordinary, zero, negative, denormal: an
// infinite factor, NaN), for shapes and level counts where a half starts inside a run or a pass has
// few pairs, and for streams that end early.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "hwl/hwl_decoder.h"
#include "hwl/hwl_encoder.h"

namespace {

// Integers with runs of zeros, small and byte-sized values of both signs.
std::vector<int32_t> Integers(int count, uint32_t seed) {
  std::vector<int32_t> ints(count);
  for (int n = 0; n < count; ++n) {
    seed = seed * 1664525u + 1013904223u;
    const uint32_t r = seed >> 20;
    ints[n] = r % 3 == 0 ? 0 : int32_t(r % 511) - 255;
  }
  return ints;
}

// Mostly zeros: runs up to the longest, across rows and across the middle
// row where the second thread starts.
std::vector<int32_t> SparseIntegers(int count, uint32_t seed) {
  std::vector<int32_t> ints = Integers(count, seed);
  for (int n = 0; n < count; ++n)
    if (n % 37 != 0 || (n / 2000) % 2 == 1) ints[n] = 0;
  return ints;
}

// Zeros and two small values: equal neighbours are common, so the
// smoothing's tests of lo(j - 2) and lo(j + 2) decide often.
std::vector<int32_t> FewValues(int count, uint32_t seed) {
  std::vector<int32_t> ints = Integers(count, seed);
  for (int32_t& q : ints) q = q <= 0 ? 0 : q % 2 + 1;
  return ints;
}

std::vector<uint8_t> Stepwise(const std::vector<uint8_t>& file, int width, int height, int levels) {
  const size_t count = size_t(width) * height;
  std::vector<int32_t> ints(count);
  HwlTable table{}, unused{};
  HwlMemoryStream stream(file);
  EXPECT_EQ(ReadHwlPlanesFromStream(stream, ints, {}, {}, table, unused, unused), HwlError::None);
  std::vector<double> coefficients(count), samples(count);
  DequantisePlane(ints.data(), coefficients.data(), width, height, levels, table);
  InverseWavelet(coefficients.data(), samples.data(), width, height, width, height, levels);
  std::vector<uint8_t> pixels(count);
  StoreGrey(samples.data(), pixels.data(), width, height);
  return pixels;
}

// The public steps over whole planes for a colour file.
std::vector<uint8_t> StepwiseColour(const std::vector<uint8_t>& file, int width, int height,
                                    int levels) {
  const size_t count = size_t(width) * height;
  std::vector<int32_t> ints[3];
  HwlTable tables[3] = {};
  for (auto& plane : ints) plane.resize(count);
  HwlMemoryStream stream(file);
  EXPECT_EQ(
      ReadHwlPlanesFromStream(stream, ints[0], ints[1], ints[2], tables[0], tables[1], tables[2]),
      HwlError::None);
  std::vector<double> yuv[3], rgb[3];
  for (int c = 0; c < 3; ++c) {
    yuv[c].resize(count);
    rgb[c].resize(count);
    DequantisePlane(ints[c].data(), yuv[c].data(), width, height, levels, tables[c]);
  }
  YuvToRgbPlanes(yuv[0].data(), yuv[1].data(), yuv[2].data(), rgb[0].data(), rgb[1].data(),
                 rgb[2].data(), width, height, width, height, levels);
  std::vector<uint8_t> pixels(count * 4);
  StoreBgr(rgb[0].data(), rgb[1].data(), rgb[2].data(), pixels.data(), width, height);
  return pixels;
}

TEST(DecodePaths, LoaderMatchesTheStepsForEveryShape) {
  const struct {
    int width, height, levels, depth;
    // Codes taken off plane 0's count, values off the last plane's: the
    // stream ends early.
    // The pictures of a million coefficients and more are the ones the
    // loader splits over two threads.
    uint32_t codesCut, valuesCut;
  } cases[] = {
      {2, 2, 0, 8, 0, 0},       {4, 2, 0, 24, 0, 0},      {8, 4, 1, 8, 0, 0},
      {64, 8, 2, 24, 0, 0},     {16, 64, 3, 24, 0, 0},    {96, 32, 4, 8, 0, 0},
      {32, 32, 0, 24, 0, 0},    {128, 64, 5, 24, 0, 0},   {64, 64, 2, 8, 60, 0},
      {64, 32, 3, 24, 7, 0},    {32, 96, 4, 24, 1, 0},    {64, 224, 4, 8, 0, 0},
      {32, 224, 4, 24, 0, 0},   {64, 480, 3, 24, 0, 0},   {64, 64, 2, 8, 0, 1},
      {64, 32, 3, 24, 0, 45},   {1024, 1024, 3, 8, 0, 0}, {512, 704, 4, 24, 0, 5000},
      {1024, 1024, 2, 8, 0, 3}, {512, 704, 4, 24, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " L" << c.levels << " depth "
                                    << c.depth << " cut " << c.codesCut << "," << c.valuesCut);
    const int count = c.width * c.height;
    const std::vector<int32_t> ints[3] = {SparseIntegers(count, 1), Integers(count, 2),
                                          FewValues(count, 3)};
    // Levels + 2 entries from table and from table + 1 (the U plane's).
    const double table[] = {2.5, 0.75, 0.3, 0.11, 1.5, 0.05, 0.2, 0.4};
    HwlMemoryStream out;
    WriteHwlStream(out, ints[0].data(), ints[1].data(), ints[2].data(), c.width, c.height, c.depth,
                   c.levels, table, table + 1, table, 8, 7, 8);
    std::vector<uint8_t> file = out.Bytes();
    if (c.codesCut != 0 || c.valuesCut != 0) {
      HwlHeader header{};
      uint8_t head[kHwlHeaderSize];
      std::copy_n(file.begin(), kHwlHeaderSize, head);
      UnpackHwlHeader(head, header);
      header.CodeCount[0] -= c.codesCut;
      header.ValueCount[c.depth == 8 ? 0 : 2] -= c.valuesCut;
      PackHwlHeader(header, head);
      std::copy_n(head, kHwlHeaderSize, file.begin());
    }
    std::unique_ptr<uint8_t[]> pixels;
    HwlHeader header{};
    HwlMemoryStream in(file);
    ASSERT_EQ(LoadHwlImageFromStream(pixels, header, in, true), HwlError::None);
    if (c.depth == 8)
      EXPECT_EQ(std::vector<uint8_t>(pixels.get(), pixels.get() + count),
                Stepwise(file, c.width, c.height, c.levels));
    else
      EXPECT_EQ(std::vector<uint8_t>(pixels.get(), pixels.get() + count * 4),
                StepwiseColour(file, c.width, c.height, c.levels));
  }
}

TEST(DecodePaths, LoaderMatchesTheStepsForEveryKindOfTable) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double denormal = std::numeric_limits<double>::denorm_min() * 3;
  const struct {
    const char* name;
    double table[4];  // levels 2: three detail passes and the LL band
  } cases[] = {
      {"ordinary", {2.5, 0.75, 0.3, 0.11}},
      {"a zero band", {2.5, 0, 0.3, 0.11}},
      {"a negative scale", {2.5, 0.75, -0.3, 0.11}},
      {"a denormal scale", {denormal, 0.75, 0.3, 0.11}},
      {"a NaN scale", {2.5, 0.75, 0.3, nan}},
  };
  const int width = 32, height = 16, levels = 2;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<int32_t> ints = Integers(width * height, 7);
    HwlMemoryStream out;
    WriteHwlStream(out, ints.data(), nullptr, nullptr, width, height, 8, levels, c.table, nullptr,
                   nullptr, 8, 8, 8);
    std::unique_ptr<uint8_t[]> pixels;
    HwlHeader header{};
    HwlMemoryStream in(out.Bytes());
    ASSERT_EQ(LoadHwlImageFromStream(pixels, header, in, true), HwlError::None);
    EXPECT_EQ(std::vector<uint8_t>(pixels.get(), pixels.get() + width * height),
              Stepwise(out.Bytes(), width, height, levels));
  }
}

}  // namespace
