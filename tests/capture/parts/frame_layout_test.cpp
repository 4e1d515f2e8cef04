// The 4:3 picture in a frame of any size: exactly 4:3, exactly centred, bars
// exactly black, and the supersampled picture averaged block by block.
#include "runtime/frame_layout.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "tools/capture/pixels.h"

namespace {

struct LayoutCase {
  int width, height, supersample;
  int pictureWidth, pictureHeight, left, top;
};

void PrintTo(const LayoutCase& c, std::ostream* os) {
  *os << c.width << "x" << c.height << " N=" << c.supersample;
}

class FrameLayoutTest : public testing::TestWithParam<LayoutCase> {};

TEST_P(FrameLayoutTest, LargestCentredFourByThree) {
  const LayoutCase& c = GetParam();
  const FrameLayout layout = LayOutFrame(c.width, c.height, c.supersample);
  EXPECT_EQ(layout.pictureWidth, c.pictureWidth);
  EXPECT_EQ(layout.pictureHeight, c.pictureHeight);
  EXPECT_EQ(layout.left, c.left);
  EXPECT_EQ(layout.top, c.top);
  EXPECT_EQ(layout.pictureWidth * 3, layout.pictureHeight * 4);
  EXPECT_EQ(2 * layout.left + layout.pictureWidth, c.width) << "not centred";
  EXPECT_EQ(2 * layout.top + layout.pictureHeight, c.height) << "not centred";
  EXPECT_EQ(layout.DrawnWidth(), c.pictureWidth * c.supersample);
  EXPECT_EQ(layout.Direct(), c.supersample == 1 && c.left == 0 && c.top == 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FrameLayoutTest,
    testing::Values(LayoutCase{800, 600, 1, 800, 600, 0, 0},        // 4:3: no bars
                    LayoutCase{640, 480, 3, 640, 480, 0, 0},        // 4:3 supersampled
                    LayoutCase{1920, 1080, 2, 1440, 1080, 240, 0},  // pillarbox
                    LayoutCase{3840, 2160, 1, 2880, 2160, 480, 0},
                    LayoutCase{1280, 720, 1, 960, 720, 160, 0},
                    LayoutCase{800, 800, 1, 800, 600, 0, 100},  // letterbox
                    LayoutCase{64, 48, 4, 64, 48, 0, 0},        // the smallest
                    // Neither side gives a multiple of 8: the picture shrinks
                    // to stay exactly 4:3 and centred.
                    LayoutCase{1002, 750, 1, 1000, 750, 1, 0},
                    LayoutCase{100, 1000, 1, 96, 72, 2, 464}));

// A drawn picture at 2x: a hard vertical edge between a dark and a light
// half; each frame pixel is the mean of its 2 x 2 block, the edge's column
// falls between, and the bars are 0 in all four bytes.
TEST(ComposeFrame, AveragesBlocksAndBlackensTheBars) {
  const FrameLayout layout = LayOutFrame(16, 6, 2);  // picture 8x6 at 4, 0
  ASSERT_EQ(layout.pictureWidth, 8);
  ASSERT_EQ(layout.left, 4);
  const int drawnWidth = layout.DrawnWidth(), drawnHeight = layout.DrawnHeight();
  std::vector<uint8_t> drawn(static_cast<size_t>(drawnWidth) * drawnHeight * kBgrxBytes);
  for (int y = 0; y < drawnHeight; ++y) {
    for (int x = 0; x < drawnWidth; ++x) {
      // The edge at drawn column 7: inside frame column 3 of the picture.
      const uint8_t value = x < 7 ? 10 : 201;
      for (int channel = 0; channel < kBgrxBytes; ++channel)
        drawn[(static_cast<size_t>(y) * drawnWidth + x) * kBgrxBytes + channel] = value;
    }
  }
  std::vector<uint8_t> frame(16 * 6 * kBgrxBytes, 0x55);
  ComposeFrame(layout, drawn.data(), frame.data());
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 16; ++x) {
      const uint8_t* pixel = &frame[(static_cast<size_t>(y) * 16 + x) * kBgrxBytes];
      const int column = x - layout.left;
      // (10 + 201) / 2 rounded: the block across the edge.
      const int expected = column < 0 || column >= 8 ? 0
                           : column < 3              ? 10
                           : column == 3             ? 106
                                                     : 201;
      for (int channel = 0; channel < kBgrxBytes; ++channel)
        EXPECT_EQ(pixel[channel], expected) << "x " << x << " y " << y;
    }
  }
}

}  // namespace
