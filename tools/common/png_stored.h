// PNG without a deflate library: files whose image data is stored (deflate
// blocks of type 0, no compression). Every PNG reader reads what
// EncodeStoredPng writes (about 3 bytes a pixel for RGB); DecodeStoredPng
// reads such files back, and refuses compressed ones with a message that
// says so. Non-interlaced 8-bit grey, grey + alpha, RGB and RGBA only.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "tools/common/picture.h"

namespace tools {

std::vector<uint8_t> EncodeStoredPng(const Picture& picture);
Picture DecodeStoredPng(std::span<const uint8_t> bytes);

}  // namespace tools
