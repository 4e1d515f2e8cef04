/*
 * Writes a PNG by hand. Each pixel row gets a leading filter byte and goes into a zlib stream of
 * stored deflate blocks. That stream is framed as IHDR, IDAT and IEND chunks after the 8-byte
 * signature. The whole file is built in memory and written in one call; a failure sets
 * image->message and returns 0.
 */
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "png.h"

namespace {

// CRC-32 of the PNG chunks (polynomial 0xEDB88320, reflected).
uint32_t Crc(const uint8_t* bytes, size_t size, uint32_t crc = 0) {
  // The table is built on the first call only, by running each byte value through eight
  // shift-and-xor steps.
  static const auto table = [] {
    std::vector<uint32_t> t(256);
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  // Inverting before and after the loop is the CRC's standard conditioning; the default crc of 0
  // starts a fresh checksum.
  crc = ~crc;
  for (size_t n = 0; n < size; ++n) crc = table[(crc ^ bytes[n]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

void Put32(std::string& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(value >> shift);
}

// The length counts only the data, but the CRC covers the four type letters too, hence body.
void Chunk(std::string& out, const char* type, const std::string& data) {
  Put32(out, static_cast<uint32_t>(data.size()));
  const std::string body = type + data;
  out += body;
  Put32(out, Crc(reinterpret_cast<const uint8_t*>(body.data()), body.size()));
}

// A zlib stream of stored deflate blocks (at most 65535 bytes each).
std::string StoredZlib(const std::string& raw) {
  // zlib header bytes for deflate; as a 16-bit value it is a multiple of 31, as the header check
  // requires.
  std::string out("\x78\x01", 2);
  uint32_t a = 1, b = 0;  // Adler-32
  for (unsigned char c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  size_t at = 0;
  // A do-while emits at least one block, so an empty input still ends with a final zero-length
  // block.
  do {
    const size_t length = std::min<size_t>(raw.size() - at, 65535);
    const bool final = at + length == raw.size();
    out += static_cast<char>(final ? 1 : 0);
    out += static_cast<char>(length & 0xFF);
    out += static_cast<char>(length >> 8);
    // The stored block's length and its one's complement follow, each little-endian: 65535 gives
    // FF FF 00 00.
    out += static_cast<char>(~length & 0xFF);
    out += static_cast<char>((~length >> 8) & 0xFF);
    out.append(raw, at, length);
    at += length;
  } while (at < raw.size());
  // The Adler-32 trailer, big-endian, with b in the high half.
  Put32(out, (b << 16) | a);
  return out;
}

int Fail(png_image* image, const char* message) {
  std::snprintf(image->message, sizeof image->message, "%s", message);
  image->warning_or_error = 2;
  return 0;
}

}  // namespace

int png_image_write_to_file(png_image* image, const char* file_name, int, const void* buffer,
                            png_int_32 row_stride, const void*) {
  if (!image || !file_name || !buffer) return 0;
  if (image->format != PNG_FORMAT_RGB && image->format != PNG_FORMAT_GRAY) {
    return Fail(image, "only 8-bit RGB and grey images");
  }
  if (image->width == 0 || image->height == 0 || image->width > (1u << 24) ||
      image->height > (1u << 24)) {
    return Fail(image, "bad image size");
  }
  const size_t channels = image->format == PNG_FORMAT_RGB ? 3 : 1;
  const size_t rowBytes = size_t(image->width) * channels;
  // A negative stride is used by its absolute value, and rows are still read first to last.
  const size_t stride =
      row_stride == 0 ? rowBytes : static_cast<size_t>(row_stride < 0 ? -row_stride : row_stride);
  std::string raw;
  // Each row takes one extra byte for the filter type: 4x2 RGB needs (12+1)*2 = 26 bytes.
  raw.reserve((rowBytes + 1) * image->height);
  const auto* rows = static_cast<const char*>(buffer);
  for (png_uint_32 y = 0; y < image->height; ++y) {
    raw += '\0';  // filter type None
    raw.append(rows + y * stride, rowBytes);
  }
  std::string header;
  Put32(header, image->width);
  Put32(header, image->height);
  header += static_cast<char>(8);                                        // bit depth
  header += static_cast<char>(image->format == PNG_FORMAT_RGB ? 2 : 0);  // colour type
  header += std::string(3, '\0');  // deflate, adaptive filtering, no interlace
  std::string png("\x89PNG\r\n\x1a\n", 8);
  Chunk(png, "IHDR", header);
  Chunk(png, "IDAT", StoredZlib(raw));
  Chunk(png, "IEND", "");

  // The unique_ptr closes the file on early returns. On success, release hands it to the explicit
  // fclose, so its result is checked and the file is closed once.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(file_name, "wb"), std::fclose);
  if (!file) return Fail(image, "cannot open the file");
  if (std::fwrite(png.data(), 1, png.size(), file.get()) != png.size() ||
      std::fclose(file.release()) != 0) {
    return Fail(image, "cannot write the file");
  }
  return 1;
}
