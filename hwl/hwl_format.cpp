/*
 * Converts the 36-byte header between its file bytes and the HwlHeader record, field by field at
 * fixed offsets, so the layout does not depend on the host's byte order or struct packing. Get and
 * Put are inverses for the same byte count.
 */
#include "hwl/hwl_format.h"

namespace {

// Reads count bytes as little-endian, starting from the highest byte. For example, the bytes 0x34
// 0x12 with count 2 give 0x12 and then 0x1234.
uint32_t Get(const uint8_t* bytes, int count) {
  uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = (value << 8) | bytes[i];
  return value;
}

// Writes the low byte first and drops bits above count bytes. For example, 0x1234 with count 2
// gives 0x34 then 0x12.
void Put(uint8_t* bytes, uint32_t value, int count) {
  for (int i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

void UnpackHwlHeader(const uint8_t (&bytes)[kHwlHeaderSize], HwlHeader& header) {
  for (int i = 0; i < 3; ++i) header.Magic[i] = static_cast<char>(bytes[i]);
  header.Width = static_cast<uint16_t>(Get(bytes + 3, 2));
  header.Height = static_cast<uint16_t>(Get(bytes + 5, 2));
  header.Depth = bytes[7];
  header.Levels = bytes[8];
  // Plane c's fields sit at 9 + 4c, 21 + 4c and 33 + c. For c = 2 that is 17, 29 and 35, and 35 is
  // the header's last byte.
  for (int c = 0; c < 3; ++c) {
    header.CodeCount[c] = Get(bytes + 9 + 4 * c, 4);
    header.ValueCount[c] = Get(bytes + 21 + 4 * c, 4);
    header.ValueBits[c] = bytes[33 + c];
  }
}

void PackHwlHeader(const HwlHeader& header, uint8_t (&bytes)[kHwlHeaderSize]) {
  for (int i = 0; i < 3; ++i) bytes[i] = static_cast<uint8_t>(header.Magic[i]);
  Put(bytes + 3, header.Width, 2);
  Put(bytes + 5, header.Height, 2);
  bytes[7] = header.Depth;
  bytes[8] = header.Levels;
  for (int c = 0; c < 3; ++c) {
    Put(bytes + 9 + 4 * c, header.CodeCount[c], 4);
    Put(bytes + 21 + 4 * c, header.ValueCount[c], 4);
    bytes[33 + c] = header.ValueBits[c];
  }
}
