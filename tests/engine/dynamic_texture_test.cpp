#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "engine/brdTexture.h"
#include "tests/engine/engine_fixture.h"

namespace {

using DynamicTextureTest = EngineTest;

// The upload of a bound texture of the given size and format: level 0, the
// mip chain when mipmapped, then the four parameters of that mode.
std::vector<ExpectedCall> UploadCalls(int width, int height, int components, GLenum format,
                                      bool mipmapped) {
  std::vector<ExpectedCall> calls = {{"glTexImage2D",
                                      {GL_TEXTURE_2D, 0, double(components), double(width),
                                       double(height), 0, double(format), GL_UNSIGNED_BYTE}}};
  if (mipmapped) {
    calls.push_back({"gluBuild2DMipmaps",
                     {GL_TEXTURE_2D, double(components), double(width), double(height),
                      double(format), GL_UNSIGNED_BYTE}});
  }
  const double minFilter = mipmapped ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR;
  const double magFilter = mipmapped ? GL_NEAREST : GL_LINEAR;
  calls.push_back({"glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter}});
  calls.push_back({"glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter}});
  calls.push_back({"glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT}});
  calls.push_back({"glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT}});
  return calls;
}

std::vector<ExpectedCall> Concat(std::vector<ExpectedCall> head,
                                 const std::vector<ExpectedCall>& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

TEST_F(DynamicTextureTest, CreateAndUploadUseTheParameterSetOfTheirMipMode) {
  for (bool mipmapped : {false, true}) {
    SCOPED_TRACE(mipmapped ? "mipmapped" : "not mipmapped");
    RecordingGl::Install();
    DynamicTexture* texture = DynamicTexture::Create(64, 32, 4, mipmapped);
    EXPECT_EQ(texture->TextureId, 1u);
    ExpectCalls(RecordingGl::Log(),
                Concat({{"glGenTextures", {1, 1}}, {"glBindTexture", {GL_TEXTURE_2D, 1}}},
                       UploadCalls(64, 32, 4, GL_RGBA, mipmapped)));
    // Level 0 and every mip level come from the object's own bytes.
    for (const GlCall& call : RecordingGl::Log()) {
      if (call.name == "glTexImage2D" || call.name == "gluBuild2DMipmaps") {
        EXPECT_EQ(call.pointer, texture->Image.Pixels) << call.name;
      }
    }

    // Upload deletes the old name first and binds a new one.
    RecordingGl::Clear();
    texture->Upload();
    EXPECT_EQ(texture->TextureId, 2u);
    ExpectCalls(RecordingGl::Log(), Concat({{"glDeleteTextures", {1, 1}},
                                            {"glGenTextures", {1, 2}},
                                            {"glBindTexture", {GL_TEXTURE_2D, 2}}},
                                           UploadCalls(64, 32, 4, GL_RGBA, mipmapped)));

    RecordingGl::Clear();
    texture->Free();
    ExpectCalls(RecordingGl::Log(), {{"glDeleteTextures", {1, 2}}});
  }
}

TEST_F(DynamicTextureTest, NewCanvasIsZeroFilledWithFourBytesPerPixel) {
  // A freed, dirtied block of the same size makes uncleared memory show.
  DynamicTexture* dirty = DynamicTexture::Create(16, 8, 4, false);
  std::memset(dirty->Image.Pixels, 0xCD, 16 * 8 * 4);
  dirty->Free();

  // Three components still get four bytes per pixel: the pixel functions and
  // the GL_RGBA upload both step four bytes.
  for (int components : {4, 3}) {
    DynamicTexture* texture = DynamicTexture::Create(16, 8, components, false);
    EXPECT_EQ(texture->Image.Components, components);
    SetPixel(texture->Image, 15, 7, 1, 2, 3, 4);  // the last pixel is inside the buffer
    const std::vector<uint8_t> bytes(texture->Image.Pixels, texture->Image.Pixels + 16 * 8 * 4);
    EXPECT_EQ(std::accumulate(bytes.begin(), bytes.end() - 4, 0), 0) << components;
    texture->Free();
  }
}

// A 256 x 128 block at (x, y) of a framebuffer of the given size: the part
// inside is copied; when some of it lies outside, the pixel buffer is
// uploaded first, so that the outside part is defined.
struct ScreenCopyCase {
  const char* what;
  int x, y, screenWidth, screenHeight;
  int copiedWidth, copiedHeight;  // 0: no copy at all
};

const ScreenCopyCase kScreenCopies[] = {
    {"inside", 40, 30, 800, 600, 256, 128},
    {"touching the right and top edges", 44, 72, 300, 200, 256, 128},
    {"past the right edge", 200, 0, 320, 240, 120, 128},
    {"past the top edge", 0, 30, 640, 100, 256, 70},
    {"past both", 100, 0, 64, 48, 0, 0},
    {"past the right and top", 10, 0, 64, 48, 54, 48},
};

class ScreenCopyTest : public EngineTest, public testing::WithParamInterface<ScreenCopyCase> {};

TEST_P(ScreenCopyTest, CopiesThePartInsideTheFrameAndUploadsThePixelsUnderTheRest) {
  const ScreenCopyCase& c = GetParam();
  DynamicTexture* texture = DynamicTexture::Create(256, 128, 4, true);
  SetPixel(texture->Image, 3, 3, 9, 8, 7, 6);
  const std::vector<uint8_t> before(texture->Image.Pixels, texture->Image.Pixels + 256 * 128 * 4);
  RecordingGl::Clear();
  texture->CopyFromScreen(c.x, c.y, c.screenWidth, c.screenHeight);
  std::vector<ExpectedCall> calls = {{"glBindTexture", {GL_TEXTURE_2D, 1}}};
  if (c.copiedWidth < 256 || c.copiedHeight < 128) {
    calls.push_back(
        {"glTexImage2D", {GL_TEXTURE_2D, 0, 4, 256, 128, 0, GL_RGBA, GL_UNSIGNED_BYTE}});
  }
  calls.push_back({"glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR}});
  calls.push_back({"glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR}});
  if (c.copiedWidth > 0) {
    calls.push_back({"glCopyTexSubImage2D",
                     {GL_TEXTURE_2D, 0, 0, 0, double(c.x), double(c.y), double(c.copiedWidth),
                      double(c.copiedHeight)}});
  }
  ExpectCalls(RecordingGl::Log(), calls);
  EXPECT_EQ(std::memcmp(before.data(), texture->Image.Pixels, before.size()), 0);
  texture->Free();
}

INSTANTIATE_TEST_SUITE_P(Blocks, ScreenCopyTest, testing::ValuesIn(kScreenCopies),
                         [](const testing::TestParamInfo<ScreenCopyCase>& info) {
                           std::string name = info.param.what;
                           std::replace(name.begin(), name.end(), ' ', '_');
                           return name;
                         });

// [SECTION] pixel functions on plain images

// An image over a buffer of exactly Width x Height x 4 bytes, so that the
// sanitizer run catches any access past it.
struct OwnedImage {
  std::vector<uint8_t> bytes;
  PixelImage image;
  OwnedImage(int width, int height) : bytes(size_t(width) * height * 4) {
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7 + 1);
    image = {width, height, 4, bytes.data()};
  }
};

TEST(PixelFunctionsTest, SetAndGetPixelStayInsideTheImage) {
  struct Case {
    int x, y;
    bool inside;
  };
  const Case cases[] = {{0, 0, true},  {4, 2, true},    {4, 0, true},   {0, 2, true},
                        {5, 0, false}, {0, 3, false},   {-1, 0, false}, {0, -1, false},
                        {5, 2, false}, {-1, -1, false}, {4, 3, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ")");
    OwnedImage owned(5, 3);
    const std::vector<uint8_t> before = owned.bytes;
    SetPixel(owned.image, c.x, c.y, 10, 20, 30, 40);
    int32_t read[4] = {-1, -1, -1, -1};
    GetPixel(owned.image, c.x, c.y, read);
    std::vector<uint8_t> expected = before;
    if (c.inside) {
      const size_t at = (size_t(c.y) * 5 + c.x) * 4;
      expected[at] = 10, expected[at + 1] = 20, expected[at + 2] = 30, expected[at + 3] = 40;
      EXPECT_EQ(std::vector<int32_t>(read, read + 4), (std::vector<int32_t>{10, 20, 30, 40}));
    } else {
      // Outside, the caller's variable keeps what it held.
      EXPECT_EQ(std::vector<int32_t>(read, read + 4), (std::vector<int32_t>{-1, -1, -1, -1}));
    }
    EXPECT_EQ(owned.bytes, expected);
  }
  // The last pixel is the last four bytes of the buffer.
  OwnedImage owned(5, 3);
  SetPixel(owned.image, 4, 2, 1, 2, 3, 4);
  EXPECT_EQ(std::vector<uint8_t>(owned.bytes.end() - 4, owned.bytes.end()),
            (std::vector<uint8_t>{1, 2, 3, 4}));
}

TEST(PixelFunctionsTest, SetAlphaWritesOnlyByteThreeOfEveryPixel) {
  OwnedImage owned(3, 2);
  const std::vector<uint8_t> before = owned.bytes;
  SetAlpha(owned.image, 200);
  for (size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(owned.bytes[i], i % 4 == 3 ? 200 : before[i]) << "byte " << i;
  }
}

TEST(PixelFunctionsTest, CopyAlphaTakesByteZeroOfTheSource) {
  // Onto itself: alpha becomes each pixel's own byte 0, the last pixel included.
  OwnedImage self(4, 3);
  const std::vector<uint8_t> before = self.bytes;
  CopyAlpha(self.image, self.image);
  for (size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(self.bytes[i], i % 4 == 3 ? before[i - 3] : before[i]) << "byte " << i;
  }

  struct Case {
    int sourceWidth, sourceHeight;
  };
  // A smaller source stops the copy at its last pixel; a larger one is read
  // only as far as the destination reaches.
  for (const Case c : {Case{2, 2}, Case{4, 3}, Case{8, 8}, Case{0, 0}}) {
    SCOPED_TRACE(testing::Message() << c.sourceWidth << "x" << c.sourceHeight);
    OwnedImage destination(4, 3);
    OwnedImage source(c.sourceWidth, c.sourceHeight);
    for (size_t i = 0; i < source.bytes.size(); i += 4) source.bytes[i] = uint8_t(100 + i / 4);
    const std::vector<uint8_t> original = destination.bytes;
    CopyAlpha(destination.image, source.image);
    const size_t copied = std::min<size_t>(12, size_t(c.sourceWidth) * c.sourceHeight);
    for (size_t p = 0; p < 12; ++p) {
      EXPECT_EQ(destination.bytes[p * 4 + 3], p < copied ? 100 + p : original[p * 4 + 3])
          << "pixel " << p;
      EXPECT_EQ(destination.bytes[p * 4], original[p * 4]) << "pixel " << p;
    }
  }
}

}  // namespace
