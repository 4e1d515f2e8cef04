// Fuzz target: any bytes through the decoder's stream entry point. The
// decoder must return an error or a picture, never crash or read outside a
// buffer. Inputs whose header asks for more than kMaxPixels are skipped: the
// format allows 65535 x 65535 and such a picture is a legitimate, if huge,
// allocation rather than a fault.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "hwl/hwl_decoder.h"

namespace {
constexpr size_t kMaxPixels = size_t{1} << 16;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size >= kHwlHeaderSize) {
    uint8_t head[kHwlHeaderSize];
    std::copy(data, data + kHwlHeaderSize, head);
    HwlHeader header;
    UnpackHwlHeader(head, header);
    if (size_t{header.Width} * header.Height > kMaxPixels) return 0;
  }
  HwlMemoryStream stream(std::vector<uint8_t>(data, data + size));
  std::unique_ptr<uint8_t[]> pixels;
  HwlHeader header{};
  LoadHwlImageFromStream(pixels, header, stream, true);
  return 0;
}
