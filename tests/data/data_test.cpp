// The shipped data: every picture the show loads decodes as the colour image
// of the size the show needs, and the soundtrack outlasts the Timeline.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/mp3_decode.h"
#include "hwl/hwl_decoder.h"

namespace {

const std::string kData = std::string(QUILLHAVEN_SOURCE_DIR) + "/data/";

struct Picture {
  const char* name;
  int minimumSide;  // the terrain reads pixels 1..31 of the heightmap
};

const Picture kPictures[] = {
    {"loading", 2},   {"heightmap", 32}, {"picture00", 2},   {"picture001", 2},  {"picture002", 2},
    {"picture01", 2}, {"picture02", 2},  {"picture03", 2},   {"noise01", 2},     {"flare", 2},
    {"credits01", 2}, {"credits02", 2},  {"greetings01", 2}, {"greetings02", 2}, {"black", 2},
    {"bug01", 2},     {"bug02", 2},      {"bug03", 2},       {"bug04", 2},       {"dirt01", 2},
    {"dirt02", 2},    {"dirt03", 2},     {"dirt04", 2},
};

bool PowerOfTwo(int n) {
  return n > 0 && (n & (n - 1)) == 0;
}

TEST(ShippedPictures, DecodeAsColourImagesOfUsableSizes) {
  for (const Picture& picture : kPictures) {
    SCOPED_TRACE(picture.name);
    std::unique_ptr<uint8_t[]> pixels;
    HwlHeader header{};
    ASSERT_EQ(LoadHwlImage(pixels, header, kData + picture.name + ".hwl", true), HwlError::None);
    const int width = header.Width, height = header.Height, depth = header.Depth;
    EXPECT_EQ(depth, 24);
    EXPECT_TRUE(PowerOfTwo(width) && PowerOfTwo(height)) << width << "x" << height;
    EXPECT_GE(width, picture.minimumSide);
    EXPECT_GE(height, picture.minimumSide);
    EXPECT_NE(pixels, nullptr);
  }
}

// The bug pictures are black with a mask's alpha: each mask must cover the
// black picture pixel for pixel.
TEST(ShippedPictures, MasksMatchTheBlackPicture) {
  auto size = [](const std::string& name) {
    std::unique_ptr<uint8_t[]> pixels;
    HwlHeader header{};
    EXPECT_EQ(LoadHwlImage(pixels, header, kData + name + ".hwl", true), HwlError::None);
    const int width = header.Width, height = header.Height;  // packed: copy out
    return std::pair<int, int>(width, height);
  };
  const auto black = size("black");
  for (const char* mask : {"bug01", "bug02", "bug03", "bug04"}) {
    EXPECT_EQ(size(mask), black) << mask;
  }
}

TEST(Soundtrack, OutlastsTheTimeline) {
  DecodedAudio audio;
  ASSERT_EQ(DecodeMp3File((kData + "raredaz.mp3").c_str(), 44100, audio), Mp3Status::Ok);
  EXPECT_EQ(audio.rate, 44100);
  // The Timeline's last entry is 155920 ms; the show ends at 155120 ms.
  EXPECT_GE(audio.frames, 155921LL * 44100 / 1000);
}

}  // namespace
