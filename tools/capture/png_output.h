// Writes one frame as an RGB PNG (tools/common).
#pragma once

#include <cstdint>
#include <string>

#include "tools/common/files.h"

// rgbBottomUp: rows bottom to top as GL reads them; the file is upright.
// Throws tools::ToolError (naming the file) when it cannot be written; the
// file is written whole or not at all, an existing one replaced only when
// existing says so.
void WritePng(const std::string& path, const uint8_t* rgbBottomUp, int width, int height,
              tools::Existing existing);

// "DIR/frame-000123.png" for frame 123.
std::string FramePngPath(const std::string& directory, int64_t frame);
