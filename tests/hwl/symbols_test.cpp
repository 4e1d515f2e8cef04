// Code and value symbols: zero runs, their limits, and streams that end early.
#include <gtest/gtest.h>

#include <vector>

#include "hwl/hwl_decoder.h"
#include "hwl/hwl_encoder.h"

namespace {

struct Symbols {
  std::vector<uint8_t> codes, values;
};

Symbols Encode(const std::vector<int32_t>& ints, int width, int height, int bits) {
  Symbols s{std::vector<uint8_t>(ints.size()), std::vector<uint8_t>(ints.size())};
  uint32_t codeCount = 0, valueCount = 0;
  EncodeSymbols(ints.data(), s.codes.data(), codeCount, s.values.data(), valueCount, width, height,
                bits);
  s.codes.resize(codeCount);
  s.values.resize(valueCount);
  return s;
}

// All zeros at b = 8: runs of at most 1024 (code 1, length code 3, value 255),
// and the plane's last coefficient alone as code 0.
TEST(HwlSymbols, ZeroPlaneBecomesLongestRunsAndALoneLastZero) {
  const int width = 64, height = 32;  // 2048 = 1024 + 1023 + 1
  const std::vector<int32_t> zeros(width * height, 0);
  const Symbols s = Encode(zeros, width, height, 8);
  EXPECT_EQ(s.codes, (std::vector<uint8_t>{1, 3, 1, 3, 0}));
  EXPECT_EQ(s.values, (std::vector<uint8_t>{255, 254}));

  std::vector<int32_t> back(zeros.size(), 9);
  DecodeSymbols(back.data(), s.codes.data(), s.codes.size(), s.values.data(), s.values.size(),
                width, height, 8);
  EXPECT_EQ(back, zeros);
}

// short = (b + 4) / 2 following zeros stay single codes; one more makes a run.
TEST(HwlSymbols, RunsStartOneZeroPastTheShortLimit) {
  for (int bits : {1, 2, 3, 6, 8}) {
    SCOPED_TRACE(bits);
    const int shortRun = (bits + 4) / 2;
    const int width = 32, height = 2;
    for (int zeros : {shortRun + 1, shortRun + 2}) {
      std::vector<int32_t> ints(width * height, 1);
      for (int n = 0; n < zeros; ++n) ints[n] = 0;
      const Symbols s = Encode(ints, width, height, bits);
      if (zeros == shortRun + 1) {
        std::vector<uint8_t> expected(zeros, 0);
        expected.push_back(2);
        EXPECT_EQ(std::vector<uint8_t>(s.codes.begin(), s.codes.begin() + zeros + 1), expected);
      } else {
        // One run of r + 1 = zeros: length code (zeros - 1) >> b, value (zeros - 1) & mask.
        ASSERT_GE(s.codes.size(), 3u);
        EXPECT_EQ(s.codes[0], 1);
        EXPECT_EQ(s.codes[1], (zeros - 1) >> bits);
        EXPECT_EQ(s.values[0], (zeros - 1) & ((1 << bits) - 1));
        EXPECT_EQ(s.codes[2], 2);
      }
      std::vector<int32_t> back(ints.size(), 5);
      DecodeSymbols(back.data(), s.codes.data(), s.codes.size(), s.values.data(), s.values.size(),
                    width, height, bits);
      EXPECT_EQ(back, ints);
    }
  }
}

// A run never takes in the last coefficient, even when it is 0 and the run
// could be longer.
TEST(HwlSymbols, LastCoefficientNeverJoinsARun) {
  const int width = 8, height = 2;
  std::vector<int32_t> ints(16, 0);
  ints[0] = -4;
  const Symbols s = Encode(ints, width, height, 4);
  // -4, then zeros 1..14 as one run (r = 13: c = 0, v = 13), then 15 alone.
  EXPECT_EQ(s.codes, (std::vector<uint8_t>{3, 1, 0, 0}));
  EXPECT_EQ(s.values, (std::vector<uint8_t>{4, 13}));
}

struct EarlyEnd {
  const char* name;
  std::vector<uint8_t> codes;
  std::vector<uint8_t> values;
  std::vector<int32_t> plane;  // 8 coefficients
};

// Streams that stop before W x H coefficients: what was decoded stays, the rest
// is 0 (the plane starts full of garbage), and nothing is read past either end.
TEST(HwlSymbols, StreamsThatEndEarlyLeaveZeros) {
  const EarlyEnd cases[] = {
      {"codes run out", {2, 3}, {7, 1}, {7, -1, 0, 0, 0, 0, 0, 0}},
      {"value missing", {2, 2, 2}, {4, 5}, {4, 5, 0, 0, 0, 0, 0, 0}},
      {"run without its length code", {2, 1}, {6, 0}, {6, 0, 0, 0, 0, 0, 0, 0}},
      {"run without its value", {2, 1, 0}, {6}, {6, 0, 0, 0, 0, 0, 0, 0}},
      {"run past the end is cut", {2, 1, 3, 2}, {1, 255, 9}, {1, 0, 0, 0, 0, 0, 0, 0}},
      {"codes after the plane are ignored",
       {0, 0, 0, 0, 0, 0, 0, 2, 2},
       {3, 4},
       {0, 0, 0, 0, 0, 0, 0, 3}},
  };
  for (const EarlyEnd& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int32_t> plane(8, 0x5A5A5A5A);
    DecodeSymbols(plane.data(), c.codes.data(), c.codes.size(), c.values.data(), c.values.size(), 4,
                  2, 8);
    EXPECT_EQ(plane, c.plane);
  }
}

}  // namespace
