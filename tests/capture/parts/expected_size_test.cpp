// The plan line's expected size against whole-show captures measured with
// the default quality, and the way it is said.
#include "tools/capture/expected_size.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>

#include "show/segments.h"

namespace {

// One whole-show capture as measured: the frame size and supersampling it was made with, and the
// byte count of the MP4 it wrote, against which the estimate is judged.
struct MeasuredCapture {
  const char* command;  // quillhaven-capture's options beside -o
  int width, height, supersample;
  int64_t bytes;  // the MP4 it wrote (random schedule, seed 1)
};

// Lets gtest name each instantiated case by its command text instead of printing the struct's raw
// bytes.
void PrintTo(const MeasuredCapture& c, std::ostream* os) {
  *os << c.command;
}

class ExpectedSizeTest : public testing::TestWithParam<MeasuredCapture> {};

TEST_P(ExpectedSizeTest, AgreesWithTheWholeShowCapture) {
  const MeasuredCapture& c = GetParam();
  const SizeRange bytes =
      ExpectedVideoBytes(LayOutFrame(c.width, c.height, c.supersample), 0, kShowEndMs);
  const double measured = static_cast<double>(c.bytes);
  // The typical figure must lie within 5% of the measured size: for the 99407925-byte default
  // capture, that is between about 94.44 MB and 104.38 MB.
  EXPECT_NEAR(bytes.typical / measured, 1.0, 0.05) << bytes.typical;
  // The range must hold the measured size strictly inside it, not just touch it.
  EXPECT_LT(bytes.least, measured);
  EXPECT_GT(bytes.most, measured);
}

INSTANTIATE_TEST_SUITE_P(Measured, ExpectedSizeTest,
                         testing::Values(MeasuredCapture{"(the defaults)", 800, 600, 1, 99407925},
                                         MeasuredCapture{"--size 1080p --supersample 2", 1920, 1080,
                                                         2, 182296836},
                                         MeasuredCapture{"--size 4k", 3840, 2160, 1, 587653218}));

TEST(ExpectedSizeTest, PartOfTheShowIsItsShare) {
  const FrameLayout layout = LayOutFrame(800, 600, 1);
  const SizeRange whole = ExpectedVideoBytes(layout, 0, kShowEndMs);
  const SizeRange first = ExpectedVideoBytes(layout, 0, 60000);
  const SizeRange rest = ExpectedVideoBytes(layout, 60000, kShowEndMs);
  // Estimates over adjoining spans must add up: cutting at 60000 ms, the two typical figures sum
  // to the whole show's typical figure within one byte.
  EXPECT_NEAR(first.typical + rest.typical, whole.typical, 1.0);
  // The opening's first second is light, the swarm's is heavy.
  EXPECT_LT(ExpectedVideoBytes(layout, 0, 1000).most,
            ExpectedVideoBytes(layout, 25016, 26016).least);
}

struct TextCase {
  SizeRange bytes;
  const char* text;
};

// The unit follows the range's largest value, so 800e3 bytes reads as 0.8 MB beside 1.2 MB. The
// figures are rounded: 4600 bytes reads as 5 kB, 2.34e6 as 2.3 MB.
TEST(SizeRangeText, InTheUnitOfTheLargest) {
  const TextCase cases[] = {
      {{3000, 4600, 5400}, "about 5 kB (3 to 5 kB)"},
      {{800e3, 900e3, 1.2e6}, "about 0.9 MB (0.8 to 1.2 MB)"},
      {{1.2e6, 2.34e6, 5.56e6}, "about 2.3 MB (1.2 to 5.6 MB)"},
      {{34e6, 99.4e6, 222e6}, "about 99 MB (34 to 222 MB)"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(SizeRangeText(c.bytes), c.text);
}

}  // namespace
