/*
 * Reads and writes PNG without a deflate library. EncodeStoredPng puts each row behind a None
 * filter byte, wraps the result in a zlib stream of stored blocks and emits IHDR, IDAT and IEND
 * chunks through PutChunk, which appends each chunk's CRC. DecodeStoredPng walks the chunks,
 * checking every CRC, takes the size and layout from IHDR and joins the IDAT data. Unstore then
 * extracts the stored blocks and verifies the Adler-32, and Unfilter undoes the row filters.
 * Copying the first one or three channels of each pixel drops any alpha.
 */
#include "tools/common/png_stored.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "tools/common/png_codec.h"
#include "tools/common/tool_main.h"

namespace tools {
namespace {

// CRC-32 of the chunks (polynomial 0xEDB88320, reflected).
uint32_t Crc(std::span<const uint8_t> bytes) {
  // The 256-entry table is built once, on first use, and every later call shares it.
  static const auto table = [] {
    std::vector<uint32_t> t(256);
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  uint32_t crc = ~0u;
  for (uint8_t byte : bytes) crc = table[(crc ^ byte) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

uint32_t Adler32(std::span<const uint8_t> bytes) {
  // Reducing after every byte keeps a and b below 65521, so neither can overflow 32 bits.
  uint32_t a = 1, b = 0;
  for (uint8_t byte : bytes) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  return (b << 16) | a;
}

// Writes big-endian, as PNG stores lengths, sizes and checksums: Put32(out, 13) appends 0, 0, 0,
// 13.
void Put32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

uint32_t Get32(const uint8_t* bytes) {
  return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

void PutChunk(std::vector<uint8_t>& out, const char* type, std::span<const uint8_t> data) {
  Put32(out, static_cast<uint32_t>(data.size()));
  // The CRC covers the type and data but not the length written just above, so it starts after the
  // length.
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  Put32(out, Crc(std::span(out).subspan(start)));
}

// A zlib stream of stored deflate blocks (at most 65535 bytes each).
std::vector<uint8_t> StoredZlib(std::span<const uint8_t> raw) {
  std::vector<uint8_t> out = {0x78, 0x01};
  size_t at = 0;
  // A do-while, so empty data still yields one final block of length 0. For example, 70,000 bytes
  // become a 65,535-byte block followed by a final 4,465-byte block.
  do {
    const size_t length = std::min<size_t>(raw.size() - at, 65535);
    out.push_back(at + length == raw.size() ? 1 : 0);  // final block?
    // LEN is written little-endian, then NLEN, its one's complement, which Unstore checks.
    out.push_back(static_cast<uint8_t>(length));
    out.push_back(static_cast<uint8_t>(length >> 8));
    out.push_back(static_cast<uint8_t>(~length));
    out.push_back(static_cast<uint8_t>(~length >> 8));
    out.insert(out.end(), raw.begin() + at, raw.begin() + at + length);
    at += length;
  } while (at < raw.size());
  // The checksum covers the raw data only, not the block headers.
  Put32(out, Adler32(raw));
  return out;
}

[[noreturn]] void Malformed(const std::string& what) {
  throw ToolError("malformed PNG: " + what);
}

// The data of the stored blocks of a zlib stream.
std::vector<uint8_t> Unstore(std::span<const uint8_t> zlib, size_t expected) {
  // Refuses a stream whose zlib header does not name deflate, fails the header's multiple-of-31
  // check or asks for a preset dictionary. Six bytes is the header plus the trailing checksum.
  if (zlib.size() < 6 || (zlib[0] & 0x0F) != 8 || (zlib[0] * 256 + zlib[1]) % 31 != 0 ||
      (zlib[1] & 0x20) != 0)
    Malformed("bad zlib header");
  std::vector<uint8_t> raw;
  // expected is the exact size the header implies, so it also caps raw below and keeps the file
  // from growing raw past it.
  raw.reserve(expected);
  size_t at = 2;
  for (bool final = false; !final;) {
    if (at + 5 > zlib.size()) Malformed("image data ends early");
    final = zlib[at] & 1;
    // Bits 1 and 2 of the block header give the block type, and only type 0, stored, can be read
    // without inflating.
    if ((zlib[at] >> 1 & 3) != 0) {
      throw ToolError(
          "compressed PNG: this build reads only uncompressed (stored) PNG files; "
          "use a binary PPM or PGM instead");
    }
    const size_t length = zlib[at + 1] | zlib[at + 2] << 8;
    // For example, LEN 0x0010 and NLEN 0xFFEF XOR to 0xFFFF; any other pair means a corrupt block.
    if ((length ^ (zlib[at + 3] | zlib[at + 4] << 8)) != 0xFFFF) Malformed("bad stored block");
    at += 5;
    // Both limits are checked before copying, so a block can neither read past the stream nor
    // exceed the image size.
    if (at + length > zlib.size() || raw.size() + length > expected) Malformed("bad stored block");
    raw.insert(raw.end(), zlib.begin() + at, zlib.begin() + at + length);
    at += length;
  }
  // Too little data is refused here, just as too much is refused in the loop.
  if (raw.size() != expected) Malformed("image data ends early");
  if (at + 4 > zlib.size() || Get32(&zlib[at]) != Adler32(raw)) Malformed("bad checksum");
  return raw;
}

int Paeth(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  // Ties go to a, then b. Example: a=10, b=20, c=15 gives p=15 and distances 5, 5 and 0, so c (15)
  // is chosen.
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Undoes the row filters in place; rows keep their filter byte.
void Unfilter(std::vector<uint8_t>& raw, size_t rowBytes, int height, int pixelBytes) {
  // Each row in raw is its filter byte followed by rowBytes samples.
  const size_t stride = rowBytes + 1;
  for (int y = 0; y < height; ++y) {
    uint8_t* row = &raw[y * stride + 1];
    // Rows are done top to bottom, so up already holds unfiltered values, which the predictors
    // need.
    const uint8_t* up = y > 0 ? &raw[(y - 1) * stride + 1] : nullptr;
    const uint8_t filter = row[-1];
    if (filter > 4) Malformed("unknown row filter");
    for (size_t x = 0; x < rowBytes; ++x) {
      // Neighbours outside the picture count as 0. a is the same byte one pixel left, b the byte
      // above and c the byte above and to the left; pixelBytes is the channel count because
      // samples are 8 bits.
      const int a = x >= size_t(pixelBytes) ? row[x - pixelBytes] : 0;
      const int b = up ? up[x] : 0;
      const int c = up && x >= size_t(pixelBytes) ? up[x - pixelBytes] : 0;
      const int predictor = filter == 1   ? a
                            : filter == 2 ? b
                            : filter == 3 ? (a + b) / 2
                            : filter == 4 ? Paeth(a, b, c)
                                          : 0;
      // The sum wraps modulo 256, matching filtered bytes stored as differences modulo 256.
      row[x] = static_cast<uint8_t>(row[x] + predictor);
    }
  }
}

}  // namespace

std::vector<uint8_t> EncodeStoredPng(const Picture& picture) {
  const size_t rowBytes = size_t(picture.Width) * picture.Channels;
  std::vector<uint8_t> raw;
  // Reserves one filter byte per row plus the samples: 4x2 RGB reserves 26 bytes.
  raw.reserve((rowBytes + 1) * picture.Height);
  for (int y = 0; y < picture.Height; ++y) {
    raw.push_back(0);  // filter type None
    raw.insert(raw.end(), picture.Samples.begin() + y * rowBytes,
               picture.Samples.begin() + (y + 1) * rowBytes);
  }
  std::vector<uint8_t> header;
  Put32(header, static_cast<uint32_t>(picture.Width));
  Put32(header, static_cast<uint32_t>(picture.Height));
  // 8 bits, grey (0) or RGB (2), deflate, adaptive filtering, no interlace.
  header.insert(header.end(), {8, static_cast<uint8_t>(picture.Channels == 3 ? 2 : 0), 0, 0, 0});
  std::vector<uint8_t> png(kPngSignature, kPngSignature + 8);
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", StoredZlib(raw));
  PutChunk(png, "IEND", {});
  return png;
}

Picture DecodeStoredPng(std::span<const uint8_t> bytes) {
  if (bytes.size() < 8 || !std::equal(kPngSignature, kPngSignature + 8, bytes.begin()))
    Malformed("no PNG signature");
  Picture picture;
  int fileChannels = 0;
  std::vector<uint8_t> zlib;
  bool ended = false;
  // The loop runs until IEND; a file without one eventually fails the bounds check with "file ends
  // inside a chunk".
  for (size_t at = 8; !ended;) {
    if (at + 12 > bytes.size()) Malformed("file ends inside a chunk");
    const uint32_t length = Get32(&bytes[at]);
    // at + 12 <= size is known here, so this subtraction cannot wrap; the 12 bytes are the length,
    // type and CRC.
    if (length > bytes.size() - at - 12) Malformed("file ends inside a chunk");
    const std::span<const uint8_t> typed = bytes.subspan(at + 4, length + 4);
    // The CRC covers the type and data, hence a span of length + 4 bytes starting at at + 4.
    if (Crc(typed) != Get32(&bytes[at + 8 + length])) Malformed("bad chunk checksum");
    const std::string type(typed.begin(), typed.begin() + 4);
    const uint8_t* data = &bytes[at + 8];
    if (type == "IHDR") {
      if (length != 13) Malformed("bad header chunk");
      const uint32_t width = Get32(data), height = Get32(data + 4);
      const uint8_t depth = data[8], colourType = data[9];
      if (width == 0 || height == 0) Malformed("empty picture");
      if (uint64_t{width} * height > kMaxPicturePixels)
        throw ToolError("picture too large: " + std::to_string(width) + "x" +
                        std::to_string(height) + " (at most " + std::to_string(kMaxPicturePixels) +
                        " pixels)");
      // data[12] is the interlace method, which must be 0.
      if (depth != 8 || data[12] != 0 ||
          (colourType != 0 && colourType != 2 && colourType != 4 && colourType != 6))
        throw ToolError(
            "this build reads only 8-bit, non-interlaced grey or RGB PNG files (with or "
            "without alpha)");
      picture.Width = static_cast<int>(width);
      picture.Height = static_cast<int>(height);
      // Samples per pixel for colour types 0, 4, 2 and 6: grey 1, grey with alpha 2, RGB 3, RGBA
      // 4.
      fileChannels = colourType == 0 ? 1 : colourType == 4 ? 2 : colourType == 2 ? 3 : 4;
    } else if (type == "IDAT") {
      // A picture's data may be split over several IDAT chunks that together form one zlib stream.
      zlib.insert(zlib.end(), data, data + length);
    } else if (type == "IEND") {
      ended = true;
    }
    // Other chunk types are passed over once their CRC has been checked.
    at += 12 + length;
  }
  // Only IHDR sets fileChannels, so 0 means no IHDR was seen.
  if (fileChannels == 0) Malformed("no header chunk");
  const size_t rowBytes = size_t(picture.Width) * fileChannels;
  // Example 4x2 RGB: rowBytes is 12, so 26 bytes are expected.
  std::vector<uint8_t> raw = Unstore(zlib, (rowBytes + 1) * picture.Height);
  Unfilter(raw, rowBytes, picture.Height, fileChannels);

  // Grey with alpha keeps one channel and RGBA keeps three; copying the first Channels bytes of
  // each pixel leaves the alpha behind.
  picture.Channels = fileChannels >= 3 ? 3 : 1;
  picture.DroppedAlpha = fileChannels == 2 || fileChannels == 4;
  picture.Samples.resize(size_t(picture.Width) * picture.Height * picture.Channels);
  uint8_t* out = picture.Samples.data();
  for (int y = 0; y < picture.Height; ++y) {
    const uint8_t* row = &raw[y * (rowBytes + 1) + 1];
    for (int x = 0; x < picture.Width; ++x)
      for (int c = 0; c < picture.Channels; ++c) *out++ = row[x * fileChannels + c];
  }
  return picture;
}

}  // namespace tools
