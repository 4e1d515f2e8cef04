// Client-side pixel work before an upload: format conversion and mipmaps.
#include "platform/gles3/texture_images.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/gl.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(ConvertPixels, SwizzlesBgraAndSkipsRowPadding) {
  // 1 x 2 BGRA: rows of 4 bytes, no padding at alignment 4.
  const uint8_t bgra[] = {10, 20, 30, 40, 50, 60, 70, 80};
  Bytes out;
  ConvertPixels(bgra, 1, 2, GL_BGRA_EXT, 4, 4, out);
  EXPECT_EQ(out, (Bytes{30, 20, 10, 40, 70, 60, 50, 80}));
  // 1 x 2 RGB at alignment 4: each 3-byte row is padded to 4.
  const uint8_t rgb[] = {1, 2, 3, 99, 4, 5, 6, 99};
  ConvertPixels(rgb, 1, 2, GL_RGB, 4, 4, out);
  EXPECT_EQ(out, (Bytes{1, 2, 3, 255, 4, 5, 6, 255}));
  // Three components kept from RGBA: alpha dropped.
  const uint8_t rgba[] = {1, 2, 3, 4, 5, 6, 7, 8};
  ConvertPixels(rgba, 2, 1, GL_RGBA, 1, 3, out);
  EXPECT_EQ(out, (Bytes{1, 2, 3, 5, 6, 7}));
}

TEST(ComponentsOf, KnowsTheShowsInternalFormats) {
  for (GLint format : {3, GL_RGB, GL_RGB8}) EXPECT_EQ(ComponentsOf(format), 3) << format;
  for (GLint format : {4, GL_RGBA, GL_RGBA8}) EXPECT_EQ(ComponentsOf(format), 4) << format;
}

TEST(HalveImage, AveragesBlocksRoundingHalvesUp) {
  // 4 x 2, one component: blocks {1,2,2,2}=7/4, {0,0,0,1}=1/4, ...
  const Bytes image = {1, 2, 0, 0,  //
                       2, 2, 0, 1};
  Bytes out;
  HalveImage(image, 4, 2, 1, out);
  EXPECT_EQ(out, (Bytes{2, 0}));
  // {1, 1, 0, 0} is exactly one half: rounds up.
  HalveImage(Bytes{1, 1, 0, 0}, 2, 2, 1, out);
  EXPECT_EQ(out, Bytes{1});
  // Once a side is 1, pairs along the other side: 5.5, 10.5 and 254.5.
  HalveImage(Bytes{11, 20, 255, 0, 1, 254}, 2, 1, 3, out);
  EXPECT_EQ(out, (Bytes{6, 11, 255}));
}

TEST(ScaleImage, AveragesTheCoveredArea) {
  // 3 -> 2 across: the middle pixel is shared half and half.
  const Bytes row = {0, 90, 180};
  Bytes out;
  ScaleImage(row, 3, 1, 1, 2, 1, out);
  // (0 * 1 + 90 * 0.5) / 1.5 = 30; (90 * 0.5 + 180) / 1.5 = 150.
  EXPECT_EQ(out, (Bytes{30, 150}));
}

TEST(PowerOfTwoBelow, RoundsDown) {
  const int cases[][2] = {{1, 1}, {2, 2}, {3, 2}, {255, 128}, {256, 256}, {640, 512}};
  for (const auto& c : cases) EXPECT_EQ(PowerOfTwoBelow(c[0]), c[1]) << c[0];
}

}  // namespace
