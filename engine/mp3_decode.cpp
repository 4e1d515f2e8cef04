// Reading an MP3 file whole and handing it to the platform's decoder back end
// (DecodeMp3Bytes): libmpg123 on Linux, the system's ACM codec on Windows.
#include "engine/mp3_decode.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <new>

namespace {

Mp3Status ReadWholeFile(const char* path, std::vector<unsigned char>& bytes) {
  std::FILE* file = std::fopen(path, "rb");
  if (!file)
    return (errno == ENOENT || errno == ENOTDIR) ? Mp3Status::NotFound : Mp3Status::Unreadable;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(file, std::fclose);
  unsigned char chunk[1 << 16];
  for (;;) {
    const size_t got = std::fread(chunk, 1, sizeof chunk, file);
    bytes.insert(bytes.end(), chunk, chunk + got);
    if (got < sizeof chunk) break;
  }
  return std::ferror(file) ? Mp3Status::Unreadable : Mp3Status::Ok;
}

}  // namespace

Mp3Status DecodeMp3File(const char* path, int rate, DecodedAudio& out) {
  out = DecodedAudio{};
  Mp3Status status;
  try {
    std::vector<unsigned char> bytes;
    status = ReadWholeFile(path, bytes);
    if (status == Mp3Status::Ok) status = DecodeMp3Bytes(bytes, rate, out);
    // Every user indexes the stream modulo its length: a back end that
    // finds no audio at all (the browser's may) has found no MP3.
    if (status == Mp3Status::Ok && out.frames <= 0) status = Mp3Status::NotMp3;
  } catch (const std::bad_alloc&) {
    status = Mp3Status::OutOfMemory;
  }
  if (status != Mp3Status::Ok) out = DecodedAudio{};
  return status;
}
