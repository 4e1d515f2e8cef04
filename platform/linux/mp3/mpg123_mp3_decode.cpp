// The Linux decoder back end: libmpg123, gapless, fed from memory.
#include <mpg123.h>
#include <sys/types.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/mp3_decode.h"

namespace {

// The file's bytes, served to the decoder through its replaceable reader so
// that it can seek (it looks for the info tag and the stream's end).
struct MemoryFile {
  const unsigned char* data;
  size_t size;
  size_t position;
};

ssize_t ReadMemory(void* handle, void* buffer, size_t count) {
  auto* file = static_cast<MemoryFile*>(handle);
  const size_t left = file->size - file->position;
  if (count > left) count = left;
  if (count == 0) return 0;  // an empty file has no data pointer
  std::memcpy(buffer, file->data + file->position, count);
  file->position += count;
  return static_cast<ssize_t>(count);
}

off_t SeekMemory(void* handle, off_t offset, int whence) {
  auto* file = static_cast<MemoryFile*>(handle);
  off_t base = 0;
  if (whence == SEEK_CUR) base = static_cast<off_t>(file->position);
  if (whence == SEEK_END) base = static_cast<off_t>(file->size);
  const off_t target = base + offset;
  if (target < 0 || target > static_cast<off_t>(file->size)) return -1;
  file->position = static_cast<size_t>(target);
  return target;
}

struct HandleDeleter {
  void operator()(mpg123_handle* handle) const {
    mpg123_close(handle);
    mpg123_delete(handle);
  }
};

}  // namespace

Mp3Status DecodeMp3Bytes(const std::vector<unsigned char>& bytes, int rate, DecodedAudio& out) {
  static const bool initialised = mpg123_init() == MPG123_OK;  // a no-op on current versions
  if (!initialised) return Mp3Status::OutOfMemory;

  int error = MPG123_OK;
  std::unique_ptr<mpg123_handle, HandleDeleter> decoder(mpg123_new(nullptr, &error));
  if (!decoder) return Mp3Status::OutOfMemory;
  mpg123_handle* mh = decoder.get();
  mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_GAPLESS | MPG123_QUIET | MPG123_FORCE_STEREO, 0);
  // One output format only: the decoder resamples and doubles mono to meet it.
  if (mpg123_format_none(mh) != MPG123_OK ||
      mpg123_format(mh, rate, MPG123_STEREO, MPG123_ENC_SIGNED_16) != MPG123_OK) {
    return Mp3Status::OutOfMemory;
  }
  MemoryFile file{bytes.data(), bytes.size(), 0};
  if (mpg123_replace_reader_handle(mh, ReadMemory, SeekMemory, nullptr) != MPG123_OK ||
      mpg123_open_handle(mh, &file) != MPG123_OK) {
    return Mp3Status::NotMp3;
  }

  // The info tag, when present, gives the exact length: reserve it at once.
  if (mpg123_scan(mh) == MPG123_OK) {
    const off_t length = mpg123_length(mh);
    if (length > 0) out.samples.reserve(static_cast<size_t>(length) * 2);
  }

  int16_t buffer[8192];
  for (;;) {
    size_t done = 0;
    const int result = mpg123_read(mh, buffer, sizeof buffer, &done);
    out.samples.insert(out.samples.end(), buffer, buffer + done / sizeof(int16_t));
    if (result == MPG123_DONE) break;
    if (result == MPG123_OK || result == MPG123_NEW_FORMAT) continue;
    // Any other result ends decoding: before the first sample it means the
    // bytes are not MPEG audio; later it is a stream that broke off.
    return out.samples.empty() ? Mp3Status::NotMp3 : Mp3Status::Unreadable;
  }
  if (out.samples.empty()) return Mp3Status::NotMp3;

  long actualRate = 0;
  int channels = 0, encoding = 0;
  if (mpg123_getformat(mh, &actualRate, &channels, &encoding) != MPG123_OK || actualRate != rate ||
      channels != 2 || encoding != MPG123_ENC_SIGNED_16) {
    return Mp3Status::NotMp3;
  }
  out.frames = static_cast<int64_t>(out.samples.size() / 2);
  out.rate = rate;
  return Mp3Status::Ok;
}
