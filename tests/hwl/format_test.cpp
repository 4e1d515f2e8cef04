// The bytes on disk: header offsets, code and value packing, the order of
// the blocks, written by the encoder and read back by the decoder.
#include <gtest/gtest.h>

#include <vector>

#include "hwl/hwl_decoder.h"
#include "hwl/hwl_encoder.h"
#include "tests/hwl/hwl_test_support.h"

namespace {

TEST(HwlHeaderBytes, FieldsSitAtTheirOffsetsLittleEndian) {
  HwlHeader header{};
  std::memcpy(header.Magic, "HWL", 3);
  header.Width = 0x0201;
  header.Height = 0x0403;
  header.Depth = 24;
  header.Levels = 5;
  header.CodeCount[0] = 0x08070605;
  header.CodeCount[2] = 0x11223344;
  header.ValueCount[1] = 0xA0B0C0D0;
  header.ValueBits[0] = 8;
  header.ValueBits[1] = 3;
  header.ValueBits[2] = 1;
  uint8_t bytes[kHwlHeaderSize];
  PackHwlHeader(header, bytes);
  const std::vector<uint8_t> expected = {
      'H',  'W',  'L',  0x01, 0x02, 0x03, 0x04, 24,   5,                       // magic .. levels
      0x05, 0x06, 0x07, 0x08, 0,    0,    0,    0,    0x44, 0x33, 0x22, 0x11,  // codes
      0,    0,    0,    0,    0xD0, 0xC0, 0xB0, 0xA0, 0,    0,    0,    0,     // values
      8,    3,    1};
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + kHwlHeaderSize), expected);
  // The record is the file's bytes, so the engine can keep it as read.
  EXPECT_EQ(std::memcmp(&header, bytes, kHwlHeaderSize), 0);

  HwlHeader back{};
  UnpackHwlHeader(bytes, back);
  EXPECT_EQ(std::memcmp(&back, &header, sizeof header), 0);
}

// A 4 x 4 grey plane, L = 0, b = 3: 5, 0, -2, 7, then twelve zeros.
// Codes: 2 0 3 2 | 1 1 (run of 11: c = 1, v = 2) | 0 (the last zero alone).
// Values 5 2 7 2 at 3 bits: 101 010 111 010 -> 0xD5 0x05.
TEST(HwlStreamBytes, SmallGreyPlaneHasTheExactBlocks) {
  std::vector<int32_t> ints(16, 0);
  ints[0] = 5;
  ints[2] = -2;
  ints[3] = 7;
  const double table[2] = {1.0, 0.5};
  HwlMemoryStream stream;
  WriteHwlStream(stream, ints.data(), nullptr, nullptr, 4, 4, 8, 0, table, nullptr, nullptr, 3, 4,
                 5);

  hwltest::FileBuilder expected(4, 4, 8, 0);
  expected.Table({1.0, 0.5}).Channel(0, 7, 4, 3, {0xB2, 0x05}, {0xD5, 0x05});
  expected.header.ValueBits[1] = 4;  // stored though a grey image ignores them
  expected.header.ValueBits[2] = 5;
  EXPECT_EQ(stream.Bytes(), expected.File());
  EXPECT_EQ(stream.Position(), stream.Size());

  HwlMemoryStream in(stream.Bytes());
  std::vector<int32_t> back(16, -99);
  HwlTable t0{}, t1{}, t2{};
  ASSERT_EQ(ReadHwlPlanesFromStream(in, back, {}, {}, t0, t1, t2), HwlError::None);
  EXPECT_EQ(back, ints);
  EXPECT_EQ(t0[0], 1.0);
  EXPECT_EQ(t0[1], 0.5);
  EXPECT_EQ(t0[2], 0.0);
}

// The examples drawn in hwl/hwl_format.h read back: codes 2, 0, 1, 3 in
// byte 0xD2 and values 5, 2, 7 at 3 bits in 0xD5 0x01. Code 1 takes code 3
// as its length code and value 2: a run of 3 * 8 + 2 + 1 = 27 zeros.
TEST(HwlStreamBytes, FormatDrawingExamplesDecode) {
  hwltest::FileBuilder file(8, 4, 8, 0);
  file.Table({1, 1}).Channel(0, 4, 3, 3, {0xD2}, {0xD5, 0x01});
  HwlMemoryStream in(file.File());
  std::vector<int32_t> plane(32, -1);
  HwlTable t0{}, t1{}, t2{};
  ASSERT_EQ(ReadHwlPlanesFromStream(in, plane, {}, {}, t0, t1, t2), HwlError::None);
  std::vector<int32_t> expected(32, 0);
  expected[0] = 5;  // code 2 / value 5; code 0; run over 2..28; codes end, 7 unused
  EXPECT_EQ(plane, expected);
}

struct PackingCase {
  int bits;
  std::vector<int32_t> values;
  std::vector<uint8_t> bytes;
};

// A 2 x 2 plane of four positive coefficients: one code byte (2, 2, 2, 2 =
// 0xAA), then the four values packed LSB first, the last byte's unused high
// bits 0.
TEST(HwlStreamBytes, ValuePackingAtEveryWidth) {
  const PackingCase cases[] = {
      {1, {1, 1, 1, 1}, {0x0F}},
      {3, {5, 2, 7, 7}, {0xD5, 0x0F}},
      {5, {31, 1, 16, 31}, {0x3F, 0xC0, 0x0F}},
      {7, {127, 1, 64, 127}, {0xFF, 0x00, 0xF0, 0x0F}},
      {8, {200, 1, 255, 9}, {200, 1, 255, 9}},
  };
  for (const PackingCase& c : cases) {
    SCOPED_TRACE(c.bits);
    const double table[2] = {1, 1};
    HwlMemoryStream stream;
    WriteHwlStream(stream, c.values.data(), nullptr, nullptr, 2, 2, 8, 0, table, nullptr, nullptr,
                   c.bits, 8, 8);
    const size_t valueStart = kHwlHeaderSize + 2 * 8 + 1;
    ASSERT_EQ(stream.Size(), valueStart + c.bytes.size());
    EXPECT_EQ(stream.Bytes()[valueStart - 1], 0xAA);
    EXPECT_EQ(std::vector<uint8_t>(stream.Bytes().begin() + valueStart, stream.Bytes().end()),
              c.bytes);

    HwlMemoryStream in(stream.Bytes());
    std::vector<int32_t> back(4, 0);
    HwlTable t0{}, t1{}, t2{};
    ASSERT_EQ(ReadHwlPlanesFromStream(in, back, {}, {}, t0, t1, t2), HwlError::None);
    EXPECT_EQ(back, c.values);
  }
}

TEST(HwlStreamBytes, ColourFileHasThreeTablesThenThreeBlocksAndAFinalHeader) {
  const int width = 4, height = 4, levels = 1;
  std::vector<int32_t> y(16, 0), u(16, 0), v(16, 0);
  y[0] = 1;
  u[0] = -3;
  v[15] = 2;
  const double ty[3] = {1, 2, 3}, tu[3] = {4, 5, 6}, tv[3] = {7, 8, 9};
  HwlMemoryStream stream;
  WriteHwlStream(stream, y.data(), u.data(), v.data(), width, height, 24, levels, ty, tu, tv, 8, 2,
                 4);
  // Left just behind the rewritten header.
  EXPECT_EQ(stream.Position(), uint64_t{kHwlHeaderSize});

  HwlHeader header;
  uint8_t head[kHwlHeaderSize];
  std::memcpy(head, stream.Bytes().data(), kHwlHeaderSize);
  UnpackHwlHeader(head, header);
  EXPECT_EQ(+header.Depth, 24);
  EXPECT_EQ(+header.ValueBits[1], 2);
  for (int c = 0; c < 3; ++c) EXPECT_GT(+header.CodeCount[c], 0u) << c;
  const size_t tables = 3 * 3 * 8;
  size_t expectedSize = kHwlHeaderSize + tables;
  for (int c = 0; c < 3; ++c)
    expectedSize += (header.CodeCount[c] + 3) / 4 +
                    (size_t(header.ValueCount[c]) * header.ValueBits[c] + 7) / 8;
  EXPECT_EQ(stream.Size(), expectedSize);
  double tableBytes[9];
  std::memcpy(tableBytes, stream.Bytes().data() + kHwlHeaderSize, sizeof tableBytes);
  EXPECT_EQ(std::vector<double>(tableBytes, tableBytes + 9),
            (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8, 9}));

  HwlMemoryStream in(stream.Bytes());
  std::vector<int32_t> by(16), bu(16), bv(16);
  HwlTable t0{}, t1{}, t2{};
  ASSERT_EQ(ReadHwlPlanesFromStream(in, by, bu, bv, t0, t1, t2), HwlError::None);
  EXPECT_EQ(by, y);
  EXPECT_EQ(bu, u);
  EXPECT_EQ(bv, v);
  EXPECT_EQ(t2[2], 9.0);
}

}  // namespace
