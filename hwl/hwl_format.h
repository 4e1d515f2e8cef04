// HWL: the show's own lossy still-image format. This header is the whole
// description of the bytes on disk; the decoder (hwl_decoder.h) and the
// encoder (hwl_encoder.h) follow it.
//
// [SECTION] File layout
//
// Little-endian throughout, no padding, no alignment:
//
//   +--------------------+  36 bytes, HwlHeader below
//   | header             |
//   +--------------------+  (Levels + 2) doubles each, IEEE-754 binary64
//   | scale table 0      |  a grey image has table 0 only;
//   | scale table 1      |  a colour image has 0, 1, 2 (Y, U, V)
//   | scale table 2      |
//   +--------------------+
//   | codes of plane 0   |  ceil(CodeCount[0] / 4) bytes
//   | values of plane 0  |  ceil(ValueCount[0] * ValueBits[0] / 8) bytes
//   +--------------------+
//   | plane 1, plane 2   |  colour only, laid out like plane 0
//   +--------------------+  nothing follows
//
// [SECTION] Header (36 bytes)
//
//   offset size field          meaning
//   0      3    Magic          "HWL", no terminator (readers do not check it)
//   3      2    Width          W, unsigned
//   5      2    Height         H, unsigned
//   7      1    Depth          8 = grey, one plane; 24 = colour, planes Y, U, V.
//                              Any other depth: readers fill the header, decode nothing.
//   8      1    Levels         L: the wavelet runs L + 1 passes; tables hold L + 2 entries
//   9      4x3  CodeCount[c]   number of 2-bit codes of plane c, the extra code of runs included
//   21     4x3  ValueCount[c]  number of values of plane c
//   33     1x3  ValueBits[c]   bit width b of plane c's values, 1..8
//
// A grey image ignores the plane 1 and plane 2 entries; the encoder writes 0
// into their counts. W and H are multiples of 2^(L + 1).
//
// [SECTION] Coefficient plane and bands
//
// A plane is W x H coefficients, row-major (n = y * W + x). Pass p = 0..L
// transforms the region (W >> p) x (H >> p) and leaves its low-pass quarter
// top left for pass p + 1. For L = 1:
//
//   +-----+-----+-----------+
//   | LL  | p=1 |           |
//   +-----+-----+    p=0    |     scale table entry p: the detail bands of pass p
//   | p=1 | p=1 |           |     entry L + 1:         the LL band
//   +-----+-----+-----------+
//   |           |           |
//   |    p=0    |    p=0    |
//   |           |           |
//   +-----------+-----------+
//
// One pass over w x h values, k = 1/sqrt(2) as a double:
//   rows:    (a[2x] + a[2x+1]) k -> column x, (a[2x] - a[2x+1]) k -> column w/2 + x
//   columns: the same on the row result, into rows y and h/2 + y.
//
// The file stores integers q; the coefficient is q / s, s the band's table
// entry. s = 0 means the whole band is 0 whatever its integers. The encoder
// picks s = (2^b - 1) / max|c|, so |q| <= 2^b - 1.
//
// Samples: grey 0..255; colour Y = 0.3 R + 0.59 G + 0.11 B, U = 0.493 (B - Y),
// V = 0.877 (R - Y).
//
// [SECTION] Code stream
//
// Code k sits in byte k / 4 at bits 2 (k % 4) and 2 (k % 4) + 1; the first
// code of a byte is in its lowest bits, unused high bits of the last byte 0:
//
//   bit   7 6   5 4   3 2   1 0
//        +-----+-----+-----+-----+
//        | k+3 | k+2 | k+1 |  k  |      codes 2, 0, 1, 3 -> 0xD2
//        +-----+-----+-----+-----+
//
//   code  meaning                                   reads          coefficients
//   0     one zero                                  -              1
//   1     run of zeros: length c * 2^b + v + 1      next code c,   1 .. 4 * 2^b
//                                                   next value v
//   2     +v                                        next value v   1
//   3     -v                                        next value v   1
//
// The code and value streams are consumed in step, each in its own order, and
// together produce exactly W x H coefficients.
//
// [SECTION] Value stream
//
// ValueCount values of b bits, least significant bit first: value k is stream
// bits k*b .. k*b + b - 1, stream bit n being bit n % 8 of byte n / 8. With
// b = 8 the stream is plain bytes. b = 3, values 5, 2, 7:
//
//   byte 0: bit 7 6 5 4 3 2 1 0     byte 1: bit 7 6 5 4 3 2 1 0
//               1 1 0 1 0 1 0 1                 0 0 0 0 0 0 0 1
//               \7/ \-2-/ \-5-/                           (7's high bit)
//   -> 0xD5 0x01
#pragma once

#include <cstdint>

#pragma pack(push, 1)
// The 36 header bytes as they lie in the file (on a little-endian machine).
// The engine keeps this record at the start of every texture object.
struct HwlHeader {
  char Magic[3];
  uint16_t Width;
  uint16_t Height;
  uint8_t Depth;
  uint8_t Levels;
  uint32_t CodeCount[3];
  uint32_t ValueCount[3];
  uint8_t ValueBits[3];
};
#pragma pack(pop)
static_assert(sizeof(HwlHeader) == 36, "the header is 36 bytes on disk");

inline constexpr int kHwlHeaderSize = 36;
inline constexpr uint8_t kHwlGreyDepth = 8;
inline constexpr uint8_t kHwlColourDepth = 24;
// The reader keeps 18 scale-table entries per plane (L + 2 <= 18), so a file
// may have at most 16 levels.
inline constexpr int kHwlTableEntries = 18;
inline constexpr int kHwlMaxLevels = kHwlTableEntries - 2;
inline constexpr int kHwlMaxValueBits = 8;
// Largest picture a file may claim, in pixels (8192 x 8192). The pixel
// buffer's size (4 bytes a pixel for colour) follows from the header alone,
// so a few bytes must not be able to ask for gigabytes.
inline constexpr uint32_t kHwlMaxPixels = 1u << 26;

// 1/sqrt(2) as the double both directions of the wavelet use.
inline constexpr double kHwlHaarK = 0.7071067811865476;

// One plane's scale table as the reader holds it: the file's L + 2 entries at
// the start, the rest 0.
using HwlTable = double[kHwlTableEntries];

// Header bytes <-> record, independent of the host's byte order.
void UnpackHwlHeader(const uint8_t (&bytes)[kHwlHeaderSize], HwlHeader& header);
void PackHwlHeader(const HwlHeader& header, uint8_t (&bytes)[kHwlHeaderSize]);
