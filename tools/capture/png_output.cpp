/*
 * Turns a bottom-up GL read-back into a PNG file: WritePng flips the rows into a picture and hands
 * the encoded bytes to the shared output writer, while FramePngPath names each frame's file.
 */
#include "tools/capture/png_output.h"

#include <cstdio>
#include <cstring>

#include "tools/common/files.h"
#include "tools/common/png_codec.h"

// Fast over small: the frames are intermediate files, and the deflate level
// dominates the time per frame.
constexpr int kFrameCompression = 2;

void WritePng(const std::string& path, const uint8_t* rgbBottomUp, int width, int height,
              tools::Existing existing) {
  tools::Picture picture{width, height, 3, {}, false};
  const size_t stride = static_cast<size_t>(width) * 3;
  // Row y of the file is input row height-1-y, so with height 480 the file's first row is the
  // input's row 479.
  picture.Samples.resize(stride * height);
  for (int y = 0; y < height; ++y)
    std::memcpy(&picture.Samples[stride * y], rgbBottomUp + stride * (height - 1 - y), stride);
  tools::WriteOutput(path, tools::EncodePng(picture, kFrameCompression), existing);
}

std::string FramePngPath(const std::string& directory, int64_t frame) {
  char name[32];
  std::snprintf(name, sizeof name, "frame-%06lld.png", static_cast<long long>(frame));
  return directory + "/" + name;
}
