// The HWL decoder alone, as a WebAssembly module of its own for the page's
// picture workers (page/picture_worker.js): each picture is decoded there,
// beside the show's thread, by the same decoder the show has, from the same
// bytes under the same path, so the show takes the result as its own
// decoding (QuillhavenTakePicture in main/main.cpp).
#include <emscripten.h>

#include <cstdint>
#include <memory>
#include <string>

#include "hwl/hwl_decoder.h"
#include "hwl/hwl_format.h"

namespace {

// What the worker reads after a decoding, as five 32-bit words from
// DecodePictureFile's address. Valid until the next decoding.
struct DecodingForPage {
  int32_t code;             // HwlError
  const char* detail;       // HwlStatus::detail, "" for none
  const HwlHeader* header;  // kHwlHeaderSize bytes, as the decoder filled it
  const uint8_t* pixels;    // null when nothing was decoded
  uint32_t pixelBytes;
};

struct Decoding {
  HwlStatus status;
  HwlHeader header{};
  std::unique_ptr<uint8_t[]> pixels;
  DecodingForPage forPage{};
};
Decoding last;

}  // namespace

extern "C" {

// Decodes file from the module's file system (the worker writes it there).
EMSCRIPTEN_KEEPALIVE const DecodingForPage* DecodePictureFile(const char* file) {
  last = Decoding{};
  last.status = LoadHwlImage(last.pixels, last.header, file, true);
  last.forPage = {static_cast<int32_t>(last.status.code), last.status.detail.c_str(), &last.header,
                  last.pixels.get(),
                  last.pixels ? static_cast<uint32_t>(HwlPixelBytes(last.header)) : 0};
  return &last.forPage;
}

}  // extern "C"
