// PNG in memory for the tools. The Linux build uses the PNG library
// (png_library.cpp); the Windows builds have none, and use the writer and
// reader of uncompressed PNG in png_stored.h (png_builtin.cpp).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "tools/common/picture.h"

namespace tools {

inline constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Any PNG the build can read, reduced to 8-bit grey or RGB (alpha dropped
// and noted in DroppedAlpha); ToolError with the reason otherwise.
Picture DecodePng(std::span<const uint8_t> bytes);

// 8-bit grey or RGB. level: the deflate effort where the build compresses,
// 0 (store) to 9.
std::vector<uint8_t> EncodePng(const Picture& picture, int level = 6);

}  // namespace tools
