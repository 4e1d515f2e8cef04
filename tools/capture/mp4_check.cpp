/*
 * Checks that an open MP4 is whole by walking its top-level boxes: it returns the first problem as
 * text, or an empty string when the file starts with an 'ftyp' box, every box fits inside the
 * file, and both 'moov' and 'mdat' appear. pread leaves the descriptor's offset as it was.
 */
#include "tools/capture/mp4_check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>

namespace {

// A box starts with its size (32 bits, big-endian) and type; size 1 means a
// 64-bit size follows, size 0 that the box runs to the end of the file.
constexpr uint64_t kHeaderBytes = 8;
// Eight header bytes plus an eight-byte size.
constexpr uint64_t kLargeHeaderBytes = 16;

// The bytes 00 00 01 00 give 256.
uint64_t BigEndian(const unsigned char* bytes, int count) {
  uint64_t value = 0;
  for (int i = 0; i < count; ++i) value = value << 8 | bytes[i];
  return value;
}

}  // namespace

std::string Mp4Problem(int fd) {
  struct stat info;
  if (fstat(fd, &info) != 0) return "cannot be read";
  const uint64_t fileSize = static_cast<uint64_t>(info.st_size);
  if (fileSize == 0) return "is empty";
  bool media = false, index = false;
  for (uint64_t offset = 0; offset < fileSize;) {
    unsigned char header[kLargeHeaderBytes];
    const uint64_t left = fileSize - offset;
    // Near the end of the file fewer than 16 bytes are read, never past it.
    const size_t wanted = left < kLargeHeaderBytes ? left : kLargeHeaderBytes;
    if (pread(fd, header, wanted, static_cast<off_t>(offset)) != static_cast<ssize_t>(wanted))
      return "cannot be read";
    if (wanted < kHeaderBytes) return "ends inside a box header";
    std::string type(reinterpret_cast<const char*>(header + 4), 4);
    // Unprintable bytes become '?' so that the type can go into the message.
    for (char& c : type) c = c >= ' ' && c <= '~' ? c : '?';
    if (offset == 0 && type != "ftyp") return "does not start with a file type box";
    uint64_t size = BigEndian(header, 4);
    if (size == 1) {
      if (wanted < kLargeHeaderBytes) return "ends inside a box header";
      size = BigEndian(header + 8, 8);
      if (size < kLargeHeaderBytes) return "has a box of impossible size";
    } else if (size == 0) {
      size = left;
    } else if (size < kHeaderBytes) {
      return "has a box of impossible size";
    }
    // A box of 1000 bytes at offset 500 in a 1200-byte file runs past the end.
    if (size > left) return "is cut short inside its '" + type + "' box";
    media |= type == "mdat";
    index |= type == "moov";
    // Every size is at least 8, so the walk always advances and ends.
    offset += size;
  }
  if (!index) return "has no index ('moov' box)";
  if (!media) return "has no media ('mdat' box)";
  return "";
}
