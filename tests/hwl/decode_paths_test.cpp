// The loader decodes symbols straight into coefficients where a plane's
// scale table allows it and through an integer plane where it does not.
// Both must give what the public steps give one after another, for tables
// of every kind: ordinary, zero, negative, denormal (an infinite factor) and
// NaN scales.
#include <gtest/gtest.h>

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
