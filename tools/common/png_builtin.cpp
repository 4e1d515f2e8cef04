// The Windows builds' PNG: no deflate library there, so stored image data
// only (png_stored.h).
#include "tools/common/png_codec.h"
#include "tools/common/png_stored.h"

namespace tools {

Picture DecodePng(std::span<const uint8_t> bytes) {
  return DecodeStoredPng(bytes);
}

std::vector<uint8_t> EncodePng(const Picture& picture, int) {
  return EncodeStoredPng(picture);
}

}  // namespace tools
