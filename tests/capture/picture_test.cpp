// Frames of any size: the 4:3 picture centred between exactly black bars is
// the picture a 4:3 capture of the drawn size makes; a supersampled picture
// keeps the frame's size and the picture's brightness.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/capture/capture_harness.h"

namespace {

// A moment on the grid of 1 fps in the first shuffled slot of the fixed
// schedule: few frames to draw before it.
const std::string kMoment = "21000";

Picture Still(const std::string& name, const std::vector<std::string>& options) {
  const std::string path = WorkFolder("picture-" + name) + "/still.png";
  std::vector<std::string> arguments = {"--quiet", "--fixed", "--fps", "1",
                                        "--at",    kMoment,   "--png", path};
  arguments.insert(arguments.end(), options.begin(), options.end());
  const RunResult run = RunCapture(arguments);
  EXPECT_EQ(run.status, 0) << run.errors;
  Picture picture;
  EXPECT_TRUE(ReadPng(path, picture)) << path;
  return picture;
}

struct BarsCase {
  const char* name;
  std::string size;  // the frame
  int width, height;
  std::string pictureSize;  // the 4:3 capture of the drawn size
  int left, top, pictureWidth, pictureHeight;
};

void PrintTo(const BarsCase& c, std::ostream* os) {
  *os << c.name;
}

class BarsTest : public testing::TestWithParam<BarsCase> {};

TEST_P(BarsTest, PictureCentredBetweenBlackBars) {
  const BarsCase& c = GetParam();
  const Picture frame = Still(std::string(c.name) + "-frame", {"--size", c.size});
  const Picture picture = Still(std::string(c.name) + "-picture", {"--size", c.pictureSize});
  ASSERT_EQ(frame.width, c.width);
  ASSERT_EQ(frame.height, c.height);
  ASSERT_EQ(picture.width, c.pictureWidth);
  int barPixels = 0, nonBlackBarPixels = 0, differing = 0;
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.width; ++x) {
      const uint8_t* pixel = &frame.rgb[(static_cast<size_t>(y) * c.width + x) * 3];
      const int px = x - c.left, py = y - c.top;
      if (px < 0 || py < 0 || px >= c.pictureWidth || py >= c.pictureHeight) {
        ++barPixels;
        nonBlackBarPixels += pixel[0] || pixel[1] || pixel[2];
        continue;
      }
      const uint8_t* same = &picture.rgb[(static_cast<size_t>(py) * c.pictureWidth + px) * 3];
      differing += pixel[0] != same[0] || pixel[1] != same[1] || pixel[2] != same[2];
    }
  }
  EXPECT_EQ(barPixels, c.width * c.height - c.pictureWidth * c.pictureHeight);
  EXPECT_EQ(nonBlackBarPixels, 0);
  EXPECT_EQ(differing, 0);
  EXPECT_GT(GreySpread(picture), 10.0) << "a blank picture proves nothing";
}

INSTANTIATE_TEST_SUITE_P(
    Table, BarsTest,
    testing::Values(BarsCase{"pillarbox", "1280x720", 1280, 720, "960x720", 160, 0, 960, 720},
                    BarsCase{"letterbox", "800x800", 800, 800, "800x600", 0, 100, 800, 600}),
    [](const testing::TestParamInfo<BarsCase>& info) { return info.param.name; });

double Mean(const Picture& picture) {
  double sum = 0;
  for (uint8_t value : picture.rgb) sum += value;
  return sum / picture.rgb.size();
}

// Drawn at 3 x 3 the size and averaged: the frame's size, the same picture's
// brightness (a wrong weight or a misplaced block would change it), yet not
// the plain picture.
TEST(Supersample, SameSizeAndBrightness) {
  const Picture plain = Still("plain", {"--size", "640x480"});
  const Picture smooth = Still("smooth", {"--size", "640x480", "--supersample", "3"});
  ASSERT_EQ(smooth.width, 640);
  ASSERT_EQ(smooth.height, 480);
  EXPECT_NEAR(Mean(smooth), Mean(plain), 1.0);
  EXPECT_NE(Fnv1a(smooth.rgb), Fnv1a(plain.rgb));
}

// Each pixel of the supersampled frame is the rounded mean of the 3 x 3
// pixels over it in a plain capture of the drawn size: the show draws the
// same picture at that size, and the filter neither shifts nor weights it.
TEST(Supersample, AreaMeanOfThePictureDrawnLarger) {
  constexpr int kN = 3;
  const Picture smooth = Still("area", {"--size", "320x240", "--supersample", "3"});
  const Picture large = Still("area-large", {"--size", "960x720"});
  ASSERT_EQ(smooth.width * kN, large.width);
  ASSERT_EQ(smooth.height * kN, large.height);
  int differing = 0;
  for (int y = 0; y < smooth.height; ++y) {
    for (int x = 0; x < smooth.width; ++x) {
      for (int channel = 0; channel < 3; ++channel) {
        int sum = 0;
        for (int dy = 0; dy < kN; ++dy) {
          for (int dx = 0; dx < kN; ++dx) {
            sum += large.rgb[((static_cast<size_t>(y) * kN + dy) * large.width + x * kN + dx) * 3 +
                             channel];
          }
        }
        const int mean = (sum + kN * kN / 2) / (kN * kN);
        differing += smooth.rgb[(static_cast<size_t>(y) * smooth.width + x) * 3 + channel] != mean;
      }
    }
  }
  EXPECT_EQ(differing, 0);
  EXPECT_GT(GreySpread(large), 10.0) << "a blank picture proves nothing";
}

}  // namespace
