// Whole files: the loader's entry point, bad files, streams, and encode ->
// decode round trips of generated pictures.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "hwl/hwl_decoder.h"
#include "hwl/hwl_encoder.h"
#include "hwl/hwl_picture.h"
#include "tests/hwl/hwl_test_support.h"
#include "tests/support/allocation_counter.h"

namespace {

namespace fs = std::filesystem;

class HwlFiles : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("hwl_tests_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  fs::path dir_;
};

struct Encoded {
  std::vector<uint8_t> file;
  int depth;
};

// Encodes samples (1 or 3 channels) with the library's whole-picture encode.
Encoded EncodePicture(const std::vector<uint8_t>& samples, int channels, int width, int height,
                      int levels, int bitsY, int bitsUV, double threshold) {
  HwlPictureSettings settings;
  settings.levels = levels;
  settings.bits[0] = bitsY;
  settings.bits[1] = settings.bits[2] = bitsUV;
  settings.zeroSmall = threshold > 0;
  settings.threshold = threshold;
  const bool colour = channels == 3;
  return {EncodeHwlPicture(samples.data(), channels, width, height, settings, colour).bytes,
          colour ? 24 : 8};
}

// Decoded pixels back to the samples' layout (B, G, R, 0 -> R, G, B).
std::vector<uint8_t> Samples(const uint8_t* pixels, int channels, size_t count) {
  std::vector<uint8_t> out(count * channels);
  for (size_t n = 0; n < count; ++n)
    for (int c = 0; c < channels; ++c)
      out[n * channels + c] = channels == 1 ? pixels[n] : pixels[4 * n + 2 - c];
  return out;
}

// [SECTION] Round trips

struct RoundTrip {
  int channels, width, height, levels, bitsY, bitsUV;
  double threshold, minPsnr;
  uint64_t fileHash, pixelHash;  // pins the exact bytes: see the note below
};

// PSNR bounds judge the codec's quality; the hashes pin every byte of the
// file and of the decoded picture, so a change in rounding or precision
// anywhere (a plain-double encoder or decoder among them) shows up here.
TEST_F(HwlFiles, RoundTripsKeepQualityAndExactBytes) {
  const RoundTrip cases[] = {
      {1, 64, 64, 0, 8, 8, 0, 50, 0xedd057dc29c98a22, 0x66135a8d0939bee8},
      {1, 64, 32, 2, 8, 8, 0, 44, 0x7b015e77a5b79937, 0xd9703223643517ff},
      {1, 64, 64, 3, 5, 5, 1.0, 31, 0x85a3c3b18f6468fa, 0xe7b0460f9f5d0bc1},
      {1, 128, 64, 4, 3, 3, 4.0, 23, 0xb4b1391171b00ecb, 0x90731b8c3dcd2402},
      {3, 64, 64, 1, 8, 8, 0, 34, 0x494a482221857b19, 0xab777e1f745676fb},
      {3, 64, 64, 3, 7, 5, 0.5, 29, 0xb9f1ca4215568e86, 0xef0925947894bba1},
      {3, 128, 128, 5, 4, 2, 3.0, 23, 0xe57dd2628bbceb76, 0x3ed1e8af47b8303c},
  };
  for (const RoundTrip& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.channels << "ch " << c.width << "x" << c.height << " L" << c.levels << " b"
                 << c.bitsY << "," << c.bitsUV << " t" << c.threshold);
    const std::vector<uint8_t> picture = hwltest::TestPicture(c.width, c.height, c.channels);
    const Encoded encoded = EncodePicture(picture, c.channels, c.width, c.height, c.levels, c.bitsY,
                                          c.bitsUV, c.threshold);
    const std::string path = Write("picture.hwl", encoded.file);
    std::unique_ptr<uint8_t[]> pixels;
    HwlHeader header{};
    ASSERT_EQ(LoadHwlImage(pixels, header, path, true), HwlError::None);
    ASSERT_TRUE(pixels);
    EXPECT_EQ(+header.Width, c.width);
    EXPECT_EQ(+header.Height, c.height);
    EXPECT_EQ(+header.Depth, encoded.depth);
    const size_t count = size_t(c.width) * c.height;
    const std::vector<uint8_t> decoded = Samples(pixels.get(), c.channels, count);
    const double psnr = hwltest::Psnr(picture, decoded);
    EXPECT_GE(psnr, c.minPsnr);
    if (c.channels == 3) {
      for (size_t n = 0; n < count; ++n) ASSERT_EQ(pixels[4 * n + 3], 0) << n;
    }
    const size_t pixelBytes = c.channels == 3 ? count * 4 : count;
    EXPECT_EQ(hwltest::Fnv1a(encoded.file.data(), encoded.file.size()), c.fileHash);
    EXPECT_EQ(hwltest::Fnv1a(pixels.get(), pixelBytes), c.pixelHash);
  }
}

// Band details so small (scale 2^50) that only extended precision keeps two
// rebuilt low values apart; the next pass then blends where a plain-double
// synthesis would not, and the pixels differ by up to 22 levels (a double
// decoder gives 8 where the row below shows 30 and 23).
TEST_F(HwlFiles, ExtendedPrecisionDecidesTheBlend) {
  const int32_t ints[64] = {230, 183, 0, 4,  0, 0, 0, 0,  //
                            133, 13,  7, 0,  0, 0, 0, 0,  //
                            0,   0,   0, 0,  3, 0, 0, 0,  //
                            0,   0,   0, -2, 0, 0, 0, 0,  //
                            0,   0,   0, 0,  0, 0, 0, 0,  //
                            0,   0,   0, 0,  0, 0, 0, 0,  //
                            0,   1,   0, 0,  0, 0, 0, 0,  //
                            0,   0,   0, 0,  2, 0, 0, 0};
  const double table[3] = {1, 1125899906842624.0, 0.39643931795386156};
  HwlMemoryStream stream;
  WriteHwlStream(stream, ints, nullptr, nullptr, 8, 8, 8, 1, table, nullptr, nullptr, 8, 8, 8);
  HwlMemoryStream in(stream.Bytes());
  std::unique_ptr<uint8_t[]> pixels;
  HwlHeader header{};
  ASSERT_EQ(LoadHwlImageFromStream(pixels, header, in, true), HwlError::None);
  const uint8_t expected[64] = {145, 145, 145, 145, 115, 115, 115, 115,  //
                                145, 145, 145, 145, 115, 115, 115, 115,  //
                                145, 145, 145, 145, 115, 115, 115, 115,  //
                                145, 145, 145, 145, 115, 115, 115, 115,  //
                                85,  83,  84,  73,  30,  30,  30,  30,   //
                                85,  82,  83,  68,  23,  8,   8,   8,    //
                                85,  83,  84,  84,  23,  8,   8,   8,    //
                                83,  85,  84,  84,  23,  8,   8,   8};
  EXPECT_EQ(std::vector<uint8_t>(pixels.get(), pixels.get() + 64),
            std::vector<uint8_t>(expected, expected + 64));
}

// [SECTION] The loader's contract

TEST_F(HwlFiles, GreyFileDecodesIntoTheCallersBufferWithoutAllocating) {
  const std::vector<uint8_t> picture = hwltest::TestPicture(16, 16, 1);
  const std::string path = Write("grey.hwl", EncodePicture(picture, 1, 16, 16, 1, 8, 8, 0).file);
  std::unique_ptr<uint8_t[]> allocated;
  HwlHeader header{};
  ASSERT_EQ(LoadHwlImage(allocated, header, path, true), HwlError::None);

  // W x H bytes and not one more: the sentinel behind them survives.
  std::unique_ptr<uint8_t[]> own(new uint8_t[16 * 16 + 1]);
  std::memset(own.get(), 0xCD, 16 * 16 + 1);
  uint8_t* const before = own.get();
  ASSERT_EQ(LoadHwlImage(own, header, path, false), HwlError::None);
  EXPECT_EQ(own.get(), before);
  EXPECT_EQ(std::memcmp(own.get(), allocated.get(), 16 * 16), 0);
  EXPECT_EQ(own[16 * 16], 0xCD);
}

TEST_F(HwlFiles, OtherDepthsFillTheHeaderOnly) {
  hwltest::FileBuilder file(16, 16, 32, 200);  // impossible levels are not looked at
  std::unique_ptr<uint8_t[]> pixels;
  HwlHeader header{};
  ASSERT_EQ(LoadHwlImage(pixels, header, Write("d32.hwl", file.File()), true), HwlError::None);
  EXPECT_FALSE(pixels);
  EXPECT_EQ(+header.Depth, 32);
  EXPECT_EQ(+header.Width, 16);
}

struct BadFile {
  const char* name;
  void (*change)(HwlHeader&);
  size_t keep;  // bytes of the finished file kept
};

constexpr size_t kWhole = SIZE_MAX;

// A valid 8 x 8 grey file (L = 1, b = 4) and one thing wrong with it each time.
// The status names the field and the limit it broke.
TEST_F(HwlFiles, BadFilesAreRefusedBeforeAnythingIsAllocated) {
  auto same = [](HwlHeader&) {};
  const struct {
    BadFile file;
    HwlError error;
    const char* detail;
  } cases[] = {
      {{"valid", same, kWhole}, HwlError::None, ""},
      {{"grey ignores the plane 1 and 2 fields",
        [](HwlHeader& h) {
          h.ValueBits[1] = 0;
          h.ValueBits[2] = 200;
          h.CodeCount[1] = 0xFFFFFFFF;
        },
        kWhole},
       HwlError::None,
       ""},
      {{"17 levels", [](HwlHeader& h) { h.Levels = 17; }, kWhole},
       HwlError::Malformed,
       "Levels 17 is above 16"},
      {{"value bits 0", [](HwlHeader& h) { h.ValueBits[0] = 0; }, kWhole},
       HwlError::Malformed,
       "ValueBits[0] 0 is outside 1..8"},
      {{"value bits 9", [](HwlHeader& h) { h.ValueBits[0] = 9; }, kWhole},
       HwlError::Malformed,
       "ValueBits[0] 9 is outside 1..8"},
      {{"width 0", [](HwlHeader& h) { h.Width = 0; }, kWhole},
       HwlError::Malformed,
       "Width 0 is below 4, the least for 1 level"},
      {{"height 0", [](HwlHeader& h) { h.Height = 0; }, kWhole},
       HwlError::Malformed,
       "Height 0 is below 4, the least for 1 level"},
      {{"width not a multiple of 4", [](HwlHeader& h) { h.Width = 10; }, kWhole},
       HwlError::Malformed,
       "Width 10 is not a multiple of 4 for 1 level"},
      {{"height not a multiple of 32",
        [](HwlHeader& h) {
          h.Height = 100;
          h.Width = 128;
          h.Levels = 4;
        },
        kWhole},
       HwlError::Malformed,
       "Height 100 is not a multiple of 32 for 4 levels"},
      {{"larger than 8192 x 8192",
        [](HwlHeader& h) {
          h.Width = 8196;  // decodable if it were allowed: 1.3 GB
          h.Height = 8196;
        },
        kWhole},
       HwlError::Malformed,
       "Width x Height 8196 x 8196 is above 67108864 pixels"},
      // Tables 3 x 8 bytes, one code byte, one value byte: 26 bytes follow the header.
      {{"code count past the end", [](HwlHeader& h) { h.CodeCount[0] = 0xFFFFFFFF; }, kWhole},
       HwlError::ShortRead,
       "tables and streams: 1073741849 bytes needed, 26 left"},
      {{"value count past the end", [](HwlHeader& h) { h.ValueCount[0] = 0xFFFFFFFF; }, kWhole},
       HwlError::ShortRead,
       "tables and streams: 2147483673 bytes needed, 26 left"},
      {{"empty", same, 0}, HwlError::ShortRead, "header: 36 bytes needed, 0 left"},
      {{"cut inside the header", same, 20},
       HwlError::ShortRead,
       "header: 36 bytes needed, 20 left"},
      {{"cut inside the table", same, 36 + 20},
       HwlError::ShortRead,
       "tables and streams: 26 bytes needed, 20 left"},
      {{"cut before the last value byte", same, 36 + 24 + 1},
       HwlError::ShortRead,
       "tables and streams: 26 bytes needed, 25 left"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.name);
    hwltest::FileBuilder file(8, 8, 8, 1);
    // Codes 2, 1, 3, 0 and values 3, 13: +3 in the LL band, a run of
    // 3 * 16 + 13 + 1 = 62 zeros, a lone 0: 64 coefficients.
    file.Table({0.5, 0.5, 0.25}).Channel(0, 4, 2, 4, {0x36}, {0xD3});
    c.file.change(file.header);
    std::vector<uint8_t> bytes = file.File();
    if (c.file.keep != kWhole) bytes.resize(c.file.keep);

    std::unique_ptr<uint8_t[]> pixels;
    HwlHeader header{};
    const HwlStatus status = LoadHwlImage(pixels, header, Write("bad.hwl", bytes), true);
    EXPECT_EQ(status.code, c.error) << status.Text();
    EXPECT_EQ(status.detail, c.detail);
    EXPECT_EQ(bool(pixels), c.error == HwlError::None);
    // 3 at scale 0.25 is 12, spread over the top-left 4 x 4 pixels as 12 / 4.
    if (pixels) {
      EXPECT_EQ(pixels[0], 3);
    }

    // The stream variant answers the same way, short reads included: no
    // exception leaves it.
    HwlMemoryStream stream(bytes);
    std::unique_ptr<uint8_t[]> streamed;
    const HwlStatus streamStatus = LoadHwlImageFromStream(streamed, header, stream, true);
    EXPECT_EQ(streamStatus.code, c.error);
    EXPECT_EQ(streamStatus.detail, c.detail);
    EXPECT_EQ(bool(streamed), c.error == HwlError::None);
  }
}

// Headers that ask for the largest picture and are refused: the refusal
// allocates no buffer the header sizes (the smallest, the grey pixels, is
// 64 MB), only its message. A valid file of the same kind shows that the
// count sees the buffers.
TEST_F(HwlFiles, RefusedHeadersAllocateNothingTheirSizeAsks) {
  const struct {
    const char* name;
    int width, height, depth, levels, bits;
    uint32_t codeCount;
    HwlError error;
  } cases[] = {
      {"valid, to see the buffers counted", 64, 64, 24, 2, 8, 0, HwlError::None},
      {"counts past the end", 8192, 8192, 24, 4, 8, 0xFFFFFFFF, HwlError::ShortRead},
      {"grey, counts past the end", 8192, 8192, 8, 4, 8, 1u << 30, HwlError::ShortRead},
      {"17 levels", 8192, 8192, 24, 17, 8, 0, HwlError::Malformed},
      {"value bits 9", 8192, 8192, 24, 4, 9, 0, HwlError::Malformed},
      {"above the pixel limit", 8256, 8256, 24, 4, 8, 0, HwlError::Malformed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    hwltest::FileBuilder file(c.width, c.height, c.depth, c.levels);
    const int planes = c.depth == 24 ? 3 : 1;
    for (int t = 0; t < planes; ++t) file.Table({1, 1, 1, 1});
    // Codes: one run of 1024 zeros per plane is too short for a valid
    // picture's plane; the rest of it is 0.
    for (int p = 0; p < planes; ++p) file.Channel(p, 2, 1, c.bits, {0x0D}, {0xFF});
    if (c.codeCount != 0) file.header.CodeCount[0] = c.codeCount;
    const std::vector<uint8_t> bytes = file.File();
    HwlMemoryStream stream(bytes);
    std::unique_ptr<uint8_t[]> pixels;
    HwlHeader header{};
    const size_t before = AllocatedBytes();
    const HwlStatus status = LoadHwlImageFromStream(pixels, header, stream, true);
    const size_t allocated = AllocatedBytes() - before;
    EXPECT_EQ(status.code, c.error) << status.Text();
    const size_t pixelBytes = size_t(c.width) * c.height * (planes == 3 ? 4 : 1);
    if (c.error == HwlError::None)
      EXPECT_GE(allocated, pixelBytes);
    else
      EXPECT_LT(allocated, 4096u);
  }
}

// A stream that fails after its size was checked (a read error half way) is
// a short read with the stream's own message, not an exception.
TEST_F(HwlFiles, StreamFailureIsAShortRead) {
  class LyingStream : public HwlMemoryStream {
   public:
    using HwlMemoryStream::HwlMemoryStream;
    uint64_t Size() const override { return HwlMemoryStream::Size() + 100; }
  };
  hwltest::FileBuilder file(8, 8, 8, 1);
  file.Table({0.5, 0.5, 0.25}).Channel(0, 4, 2, 4, {0x36}, {0xD3});
  std::vector<uint8_t> bytes = file.File();
  bytes.resize(bytes.size() - 1);
  LyingStream stream(bytes);
  std::unique_ptr<uint8_t[]> pixels;
  HwlHeader header{};
  const HwlStatus status = LoadHwlImageFromStream(pixels, header, stream, true);
  EXPECT_EQ(status.code, HwlError::ShortRead);
  EXPECT_EQ(status.Text(), "Stream read error");
  EXPECT_FALSE(pixels);
}

TEST_F(HwlFiles, MissingFileIsNotFound) {
  std::unique_ptr<uint8_t[]> pixels;
  HwlHeader header{};
  EXPECT_EQ(LoadHwlImage(pixels, header, Path("absent.hwl"), true), HwlError::NotFound);
  EXPECT_EQ(ReadHwlHeader(Path("absent.hwl"), header), HwlError::NotFound);
  EXPECT_STREQ(HwlErrorText(HwlError::NotFound), "file not found");
  EXPECT_STREQ(HwlErrorText(HwlError::ShortRead), "short read");
  EXPECT_FALSE(pixels);
}

// [SECTION] Writing

class FailingStream : public HwlStream {
 public:
  explicit FailingStream(size_t capacity) : capacity_(capacity) {}
  uint64_t Position() const override { return position_; }
  void SetPosition(uint64_t position) override { position_ = position; }
  uint64_t Size() const override { return size_; }

 protected:
  size_t ReadSome(void*, size_t) override { return 0; }
  size_t WriteSome(const void*, size_t count) override {
    const size_t moved = position_ + count > capacity_ ? capacity_ - position_ : count;
    position_ += moved;
    size_ = std::max<uint64_t>(size_, position_);
    return moved;
  }

 private:
  size_t capacity_;
  uint64_t position_ = 0, size_ = 0;
};

TEST_F(HwlFiles, WritingFailuresAreReported) {
  const std::vector<int32_t> ints(16, 1);
  const double table[2] = {1, 1};
  FailingStream full(40);
  try {
    WriteHwlStream(full, ints.data(), nullptr, nullptr, 4, 4, 8, 0, table, nullptr, nullptr, 8, 8,
                   8);
    ADD_FAILURE() << "no stream error";
  } catch (const HwlStreamError& e) {
    EXPECT_STREQ(e.what(), "Stream write error");
  }
  EXPECT_FALSE(WriteHwlFile(Path("no/such/dir/out.hwl"), ints.data(), nullptr, nullptr, 4, 4, 8, 0,
                            table, nullptr, nullptr, 8, 8, 8));

  // The file and the stream variant write the same bytes; another depth leaves
  // an empty file.
  ASSERT_TRUE(WriteHwlFile(Path("out.hwl"), ints.data(), nullptr, nullptr, 4, 4, 8, 0, table,
                           nullptr, nullptr, 8, 8, 8));
  HwlMemoryStream memory;
  WriteHwlStream(memory, ints.data(), nullptr, nullptr, 4, 4, 8, 0, table, nullptr, nullptr, 8, 8,
                 8);
  std::ifstream written(Path("out.hwl"), std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(written)), {});
  EXPECT_EQ(bytes, memory.Bytes());
  ASSERT_TRUE(WriteHwlFile(Path("d16.hwl"), ints.data(), nullptr, nullptr, 4, 4, 16, 0, table,
                           nullptr, nullptr, 8, 8, 8));
  EXPECT_EQ(fs::file_size(Path("d16.hwl")), 0u);
}

}  // namespace

namespace {

// The fuzzer's seeds and any input it ever found crashing or slow are kept in
// fixtures/; each must decode to its expected result.
TEST_F(HwlFiles, FixturesDecodeAsRecorded) {
  const struct {
    const char* file;
    HwlError error;
    int width, height, depth;
  } cases[] = {
      {"seed_grey.hwl", HwlError::None, 16, 16, 8},
      {"seed_colour.hwl", HwlError::None, 16, 16, 24},
      // Width and Height were once checked through references to the
      // header's packed fields, which may be misaligned.
      {"crash_misaligned_side.hwl", HwlError::None, 16, 16, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    std::unique_ptr<uint8_t[]> pixels;
    HwlHeader header{};
    const std::string path = std::string(QUILLHAVEN_SOURCE_DIR) + "/tests/hwl/fixtures/" + c.file;
    ASSERT_EQ(LoadHwlImage(pixels, header, path, true), c.error);
    EXPECT_EQ(+header.Width, c.width);
    EXPECT_EQ(+header.Height, c.height);
    EXPECT_EQ(+header.Depth, c.depth);
  }
}

}  // namespace
