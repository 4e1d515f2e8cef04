/*
 * Checks Texture against a recording GL and against the picture decoder itself. Each load should
 * decode the .hwl file into four bytes per pixel, keep the header and image sizes, and upload
 * through a fixed sequence of GL calls that hands GL the texture's own pixel buffer. Upload
 * deletes the current name and then repeats that sequence under a new name, and Free deletes the
 * name. Files that cannot be read or used end the program in a child process, and the exit status
 * and message tell which case it was.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/brdTexture.h"
#include "hwl/hwl_decoder.h"
#include "tests/engine/engine_fixture.h"
#include "tests/engine/hwl_fixture.h"
#include "tests/support/platform_limits.h"

namespace {

using TextureTest = EngineTest;

// Gives each pixel and channel its own value, so a shuffled or dropped byte changes the decoded
// picture; e.g. x = 2, y = 1, channel 1 gives 20 + 50 + 30 + 50 = 150.
double Gradient(int x, int y, int channel) {
  return 20 + 25 * x + 30 * y + 50 * channel;
}

// Decodes with LoadHwlImage directly, without Texture, to get reference bytes: width × height × 1
// for depth 8, × 4 otherwise; e.g. 128 bytes for the 8 × 4 colour picture and 64 for the 8 × 8
// grey one.
std::vector<uint8_t> Decoded(const std::string& file) {
  std::unique_ptr<uint8_t[]> pixels;
  HwlHeader header{};
  EXPECT_EQ(LoadHwlImage(pixels, header, file, true), HwlError::None);
  const size_t bytes = size_t(header.Width) * header.Height * (header.Depth == 8 ? 1 : 4);
  return {pixels.get(), pixels.get() + bytes};
}

// Builds the calls one upload should make, in order: a new name, bound, the image with components
// as its internal format and BGRA source bytes, mipmaps when asked, then the filters
// (linear-mipmap-nearest and nearest when mipmapped, linear for both otherwise) and repeat
// wrapping.
std::vector<ExpectedCall> UploadCalls(GLuint name, int width, int height, int components,
                                      bool mipmapped) {
  std::vector<ExpectedCall> calls = {{"glGenTextures", {1, double(name)}},
                                     {"glBindTexture", {GL_TEXTURE_2D, double(name)}},
                                     {"glTexImage2D",
                                      {GL_TEXTURE_2D, 0, double(components), double(width),
                                       double(height), 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE}}};
  if (mipmapped) {
    calls.push_back({"gluBuild2DMipmaps",
                     {GL_TEXTURE_2D, double(components), double(width), double(height), GL_BGRA_EXT,
                      GL_UNSIGNED_BYTE}});
  }
  calls.push_back({"glTexParameteri",
                   {GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    double(mipmapped ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR)}});
  calls.push_back(
      {"glTexParameteri",
       {GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, double(mipmapped ? GL_NEAREST : GL_LINEAR)}});
  calls.push_back({"glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT}});
  calls.push_back({"glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT}});
  return calls;
}

TEST_F(TextureTest, LoadUploadsTheDecodedBgraPixelsAndUploadReplacesTheName) {
  WriteColourHwl("picture.hwl", 8, 4, Gradient);
  const std::vector<uint8_t> decoded = Decoded("picture.hwl");

  struct Case {
    int components;
    bool mipmapped;
  };
  for (const Case c : {Case{3, false}, Case{4, false}, Case{4, true}, Case{3, true}}) {
    SCOPED_TRACE(testing::Message() << c.components << (c.mipmapped ? " mipmapped" : ""));
    // Every pass expects name 1, so Install must start the log and the names afresh.
    RecordingGl::Install();
    Texture* texture = Texture::Load("picture.hwl", c.components, c.mipmapped);
    EXPECT_EQ(int{texture->Header.Width}, 8);  // copied: the header is packed
    EXPECT_EQ(int{texture->Header.Height}, 4);
    EXPECT_EQ(texture->Image.Width, 8);
    EXPECT_EQ(texture->Image.Height, 4);
    EXPECT_EQ(texture->Image.Components, c.components);
    EXPECT_EQ(texture->Mipmapped, c.mipmapped);
    // Even at 3 components the image holds 8 × 4 × 4 bytes, the same as the decoded BGRA picture.
    EXPECT_EQ(std::vector<uint8_t>(texture->Image.Pixels, texture->Image.Pixels + 8 * 4 * 4),
              decoded);
    ExpectCalls(RecordingGl::Log(), UploadCalls(1, 8, 4, c.components, c.mipmapped));
    // The pointer GL received must be the texture's own pixel buffer.
    for (const GlCall& call : RecordingGl::Log()) {
      if (call.name == "glTexImage2D" || call.name == "gluBuild2DMipmaps") {
        EXPECT_EQ(call.pointer, texture->Image.Pixels);
      }
    }

    RecordingGl::Clear();
    // Upload on a loaded texture first deletes name 1, then runs the whole upload again and gets
    // name 2.
    texture->Upload();
    EXPECT_EQ(texture->TextureId, 2u);
    std::vector<ExpectedCall> expected = {{"glDeleteTextures", {1, 1}}};
    for (const ExpectedCall& call : UploadCalls(2, 8, 4, c.components, c.mipmapped)) {
      expected.push_back(call);
    }
    ExpectCalls(RecordingGl::Log(), expected);

    RecordingGl::Clear();
    texture->Free();
    ExpectCalls(RecordingGl::Log(), {{"glDeleteTextures", {1, 2}}});
  }
}

TEST_F(TextureTest, GreyPictureIsSpreadOverFourBytesPerPixel) {
  WriteGreyHwl("grey.hwl", 8, 8, [](int x, int y) { return 10 + 3 * x + 28 * y; });
  const std::vector<uint8_t> grey = Decoded("grey.hwl");
  ASSERT_EQ(grey.size(), 64u);

  Texture* texture = Texture::Load("grey.hwl", 4, false);
  for (int i = 0; i < 64; ++i) {
    int32_t pixel[4];
    // Pixel i sits at (i % 8, i / 8); e.g. i = 10 is (2, 1), whose grey 10 + 6 + 28 = 44 fills the
    // first three bytes, with 0 in the fourth.
    GetPixel(texture->Image, i % 8, i / 8, pixel);
    EXPECT_EQ(std::vector<int32_t>(pixel, pixel + 4),
              (std::vector<int32_t>{grey[i], grey[i], grey[i], 0}))
        << "pixel " << i;
  }
  // Alpha from itself works on grey pictures as on colour ones.
  SetAlpha(texture->Image, 255);
  // Copying the alpha from the image into itself replaces the 255 with the grey level: the last
  // pixel (7, 7) has 10 + 21 + 196 = 227.
  CopyAlpha(texture->Image, texture->Image);
  int32_t last[4];
  GetPixel(texture->Image, 7, 7, last);
  EXPECT_EQ(last[3], grey[63]);
  texture->Free();
}

// Runs what follows as an unprivileged user when the test runs as root, who
// would read any file whatever its permissions.
void GiveUpRoot() {
#ifndef _WIN32
  // Only a root process drops its rights, and if setuid fails the child aborts instead of reading
  // the locked file as root.
  if (geteuid() == 0 && setuid(65534) != 0) std::abort();
#endif
}

// Each way a picture can fail says what it is: the file system's reason with
// the file layer's status (2 cannot be opened, 100 short read), or the
// module's report naming the file and the field.
TEST_F(TextureTest, UnreadableOrUnusableFilesEndTheProgram) {
  SKIP_ON_WINDOWS() << kChildScratchFolder;
  WriteHeaderOnly("short.hwl", 8, 8, 24);    // header, then nothing
  WriteHeaderOnly("depth16.hwl", 8, 8, 16);  // decodes to no pixels
  WriteHeaderOnly("flat.hwl", 8, 0, 24);     // height 0
  WriteHeaderOnly("odd.hwl", 7, 8, 24);      // width not a multiple of 2^(L+1)
  WriteHeaderOnly("locked.hwl", 8, 8, 24);
  std::filesystem::permissions("locked.hwl", std::filesystem::perms::none);
  std::filesystem::create_directory("folder.hwl");
  WriteHeaderOnly("data", 8, 8, 24);  // a file where the folder should be
  struct Case {
    const char* file;
    int status;
    const char* message;  // on standard error, or in error.txt after the module
    bool report;          // error.txt written
    bool unprivileged;
  };
  // Cases with status 2 or 100 fail in the file layer and only print. Cases with status 1 reach
  // the module's report, which prints brdTexture on the line before the message and writes
  // error.txt.
  const Case cases[] = {
      {"missing.hwl", 2, "missing.hwl: file not found", false, false},
      {"short.hwl", 100, "short.hwl: ", false, false},
      {"locked.hwl", 2, "locked.hwl: permission denied", false, true},
      {"folder.hwl", 100, "folder.hwl: a folder, not a file", false, false},
      {"data/loading.hwl", 2, "data/loading.hwl: data is a file, not a folder", false, false},
      {"depth16.hwl", 1, "Could not load Texture: depth16.hwl: Depth 16 is neither 8 nor 24", true,
       false},
      {"flat.hwl", 1, "Could not load Texture: flat.hwl: Height 0 is below 2", true, false},
      {"odd.hwl", 1, "Could not load Texture: odd.hwl: Width 7 is not a multiple of 2", true,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // Removed before each case, so the existence check below sees only that case's report.
    std::filesystem::remove("error.txt");
    // The load runs in a child process, so GiveUpRoot and the exit leave the test process as it
    // was.
    EXPECT_EXIT(
        {
          if (c.unprivileged) GiveUpRoot();
          Texture::Load(c.file, 4, false);
        },
        ::testing::ExitedWithCode(c.status),
        c.report ? std::string("brdTexture\n") + c.message : std::string(c.message));
    if (c.report) {
      const std::string report = ReadFile("error.txt");
      const std::string start =
          "Sorry, but the following module had something to say:\r\n\r\nbrdTexture\r\n";
      // The report uses CRLF line ends: its fixed header, a blank line, the module name, then the
      // message, and it ends with a line break.
      EXPECT_TRUE(report.starts_with(start + c.message) && report.ends_with("\r\n")) << report;
    } else {
      EXPECT_FALSE(std::filesystem::exists("error.txt"));
    }
  }
}

}  // namespace
