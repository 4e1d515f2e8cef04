// Pictures read from bytes: PPM/PGM with their limits and scaling, and PNG
// both through the build's codec and through the stored-data reader and
// writer that the Windows builds use.
#include "tools/common/picture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/common/png_codec.h"
#include "tools/common/png_stored.h"
#include "tools/common/tool_main.h"

namespace {

using namespace tools;

std::vector<uint8_t> Bytes(const std::string& text) {
  return {text.begin(), text.end()};
}

// A picture whose every sample differs from its neighbours, so that each
// row filter of a PNG writer has something to predict.
Picture Pattern(int width, int height, int channels) {
  Picture picture{width, height, channels, {}, false};
  for (int n = 0; n < width * height * channels; ++n)
    picture.Samples.push_back(static_cast<uint8_t>(n * 37 + n / 7 * 11));
  return picture;
}

struct Decoded {
  const char* name;
  std::string bytes;
  std::string expected;  // "WxHxC: samples" or the error
};

void PrintTo(const Decoded& c, std::ostream* os) {
  *os << c.name;
}

std::string Describe(const Picture& p) {
  std::string text = std::to_string(p.Width) + "x" + std::to_string(p.Height) + "x" +
                     std::to_string(p.Channels) + ":";
  for (uint8_t s : p.Samples) text += " " + std::to_string(s);
  return text;
}

class DecodeTest : public testing::TestWithParam<Decoded> {};

TEST_P(DecodeTest, GivesSamplesOrTheReason) {
  std::string result;
  try {
    result = Describe(DecodePicture(Bytes(GetParam().bytes)));
  } catch (const ToolError& error) {
    result = error.what();
  }
  EXPECT_EQ(result, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DecodeTest,
    testing::Values(Decoded{"Grey", "P5\n2 1\n255\n\x07\xff", "2x1x1: 7 255"},
                    Decoded{"Comment", "P5 # made by hand\n1 1 255\n\x2a", "1x1x1: 42"},
                    Decoded{"Colour", "P6\n1 1\n255\n\x01\x02\x03", "1x1x3: 1 2 3"},
                    // maxval 15: 0, 5, 10, 15 stretch to the full range.
                    Decoded{"Maxval15", std::string("P5\n4 1\n15\n\x00\x05\x0a\x0f", 15),
                            "4x1x1: 0 85 170 255"},
                    Decoded{"Maxval1", std::string("P5\n2 1\n1\n\x00\x01", 11), "2x1x1: 0 255"},
                    Decoded{"TooLarge", "P6\n200000 200000\n255\nabc",
                            "picture too large: 200000x200000 (at most 67108864 pixels)"},
                    Decoded{"Truncated", "P6\n2 2\n255\nabc", "file ends before its last sample"},
                    Decoded{"SixteenBit", "P5\n1 1\n65535\n\x01\x02",
                            "only 8-bit PPM/PGM samples are supported"},
                    Decoded{"BadHeader", "P5\n-1 1\n255\n", "malformed PPM/PGM header"},
                    Decoded{"Ascii", "P3\n1 1\n255\n1 2 3\n",
                            "not a PNG, binary PPM (P6) or binary PGM (P5) file"},
                    Decoded{"Empty", "", "not a PNG, binary PPM (P6) or binary PGM (P5) file"}));

// The stored writer's files read back the same by both readers.
TEST(StoredPng, RoundTripsGreyAndColour) {
  for (const int channels : {1, 3}) {
    const Picture picture = Pattern(5, 3, channels);
    const std::vector<uint8_t> png = EncodeStoredPng(picture);
    EXPECT_EQ(Describe(DecodeStoredPng(png)), Describe(picture)) << channels;
    EXPECT_EQ(Describe(DecodePng(png)), Describe(picture)) << channels;
  }
}

// More than one stored block (65535 bytes each).
TEST(StoredPng, RoundTripsAcrossBlocks) {
  const Picture picture = Pattern(200, 120, 3);
  EXPECT_EQ(DecodeStoredPng(EncodeStoredPng(picture)).Samples, picture.Samples);
}

struct Damage {
  const char* name;
  size_t offset;
  uint8_t value;
  const char* expected;
};

void PrintTo(const Damage& c, std::ostream* os) {
  *os << c.name;
}

class StoredDamageTest : public testing::TestWithParam<Damage> {};

TEST_P(StoredDamageTest, IsRefusedWithTheReason) {
  std::vector<uint8_t> png = EncodeStoredPng(Pattern(4, 4, 3));
  png[GetParam().offset] = GetParam().value;
  try {
    DecodeStoredPng(png);
    ADD_FAILURE() << "accepted";
  } catch (const ToolError& error) {
    EXPECT_STREQ(error.what(), GetParam().expected);
  }
}

// Offsets: signature 0..7, IHDR length 8, type 12, data 16..28 (width 16,
// depth 24, colour type 25), CRC 29; IDAT data from 41 (zlib header 41,
// block header 43).
INSTANTIATE_TEST_SUITE_P(
    Table, StoredDamageTest,
    testing::Values(Damage{"Signature", 1, 'X', "malformed PNG: no PNG signature"},
                    Damage{"HeaderChecksum", 17, 9, "malformed PNG: bad chunk checksum"},
                    Damage{"DataChecksum", 60, 9, "malformed PNG: bad chunk checksum"}));

// CRC-32 as a PNG chunk carries it, for a header changed by hand.
uint32_t ChunkCrc(const uint8_t* bytes, size_t size) {
  uint32_t crc = ~0u;
  for (size_t n = 0; n < size; ++n) {
    crc ^= bytes[n];
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
  }
  return ~crc;
}

// A header that claims 200000 x 200000 is refused before the rows are
// allocated, by the build's reader and by the stored-data reader.
TEST(Png, RefusesAHugeHeaderBeforeAllocating) {
  std::vector<uint8_t> png = EncodeStoredPng(Pattern(1, 1, 1));
  for (const size_t field : {16, 20}) {  // width, height: 200000 = 0x00030d40
    png[field + 1] = 0x03;
    png[field + 2] = 0x0d;
    png[field + 3] = 0x40;
  }
  const uint32_t crc = ChunkCrc(&png[12], 17);
  for (int k = 0; k < 4; ++k) png[29 + k] = static_cast<uint8_t>(crc >> (24 - 8 * k));
  const char* const expected = "picture too large: 200000x200000 (at most 67108864 pixels)";
  for (const auto decode : {&DecodePng, &DecodeStoredPng}) {
    try {
      decode(png);
      ADD_FAILURE() << "accepted";
    } catch (const ToolError& error) {
      EXPECT_STREQ(error.what(), expected);
    }
  }
}

#ifndef _WIN32
// The PNG library's files: filtered rows in stored blocks read back exactly;
// compressed ones are refused with a message that says what this reader
// takes.
TEST(StoredPng, ReadsTheLibrarysFilteredRows) {
  for (const int channels : {1, 3}) {
    const Picture picture = Pattern(33, 17, channels);
    EXPECT_EQ(DecodeStoredPng(EncodePng(picture, 0)).Samples, picture.Samples) << channels;
  }
}

TEST(StoredPng, RefusesCompressedData) {
  try {
    DecodeStoredPng(EncodePng(Pattern(64, 64, 1), 9));
    ADD_FAILURE() << "accepted";
  } catch (const ToolError& error) {
    EXPECT_NE(std::string(error.what()).find("only uncompressed (stored) PNG"), std::string::npos)
        << error.what();
  }
}

TEST(LibraryPng, RoundTrips) {
  const Picture picture = Pattern(7, 5, 3);
  EXPECT_EQ(Describe(DecodePng(EncodePng(picture))), Describe(picture));
}
#endif

}  // namespace
