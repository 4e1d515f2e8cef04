// Writes one frame as an RGB PNG (tools/common).
#pragma once

#include <cstdint>
#include <string>

// rgbBottomUp: rows bottom to top as GL reads them; the file is upright.
// False with a message (naming the file) when it cannot be written; the file
// is replaced whole or not at all.
bool WritePng(const std::string& path, const uint8_t* rgbBottomUp, int width, int height,
              std::string& error);

// "DIR/frame-000123.png" for frame 123.
std::string FramePngPath(const std::string& directory, int64_t frame);
