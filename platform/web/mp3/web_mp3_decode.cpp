// The MP3 decoder behind engine/mp3_decode.h on the web: the browser's own
// (decodeAudioData), as the system's codec does on Windows. The browser
// decodes only asynchronously, so the page decodes every MP3 it fetches
// before the show loads and keeps the result beside the file's bytes; this
// looks the bytes up and copies the samples out.
//
// Limits: only files the page fetched and decoded can be decoded, and only at
// the rate the page decoded them at (the show's mixing rate).
#include <emscripten.h>

#include <new>

#include "engine/mp3_decode.h"

namespace {

// clang-format off
// Frames of the page's decoding of these exact bytes, -1 when the browser
// could not decode them, -2 when the page holds no decoding of them.
EM_JS(double, PageDecodedFrames, (const unsigned char* bytes, int length), {
  return Module.page.decodedFrames(HEAPU8.subarray(bytes, bytes + length));
});
EM_JS(int, PageDecodedRate, (), {
  return Module.page.decodedRate();
});
// Copies the frames found by the last PageDecodedFrames, interleaved.
EM_JS(void, PageCopyDecoded, (int16_t* destination), {
  Module.page.copyDecoded(destination);
});
// clang-format on

}  // namespace

Mp3Status DecodeMp3Bytes(const std::vector<unsigned char>& bytes, int rate, DecodedAudio& out) {
  const double frames = PageDecodedFrames(bytes.data(), static_cast<int>(bytes.size()));
  if (frames == -1) return Mp3Status::NotMp3;
  if (frames < 0 || PageDecodedRate() != rate) return Mp3Status::Unreadable;
  try {
    out.samples.resize(static_cast<size_t>(frames) * 2);
  } catch (const std::bad_alloc&) {
    return Mp3Status::OutOfMemory;
  }
  PageCopyDecoded(out.samples.data());
  out.frames = static_cast<int64_t>(frames);
  out.rate = rate;
  return Mp3Status::Ok;
}
