// Pictures as the tools read and write them: PNG, binary PPM (P6) and binary
// PGM (P5), 8 bits a sample, rows top to bottom.
//
// Reading knows the format by its signature; writing by the name's
// extension (.png, .ppm, .pgm; "-" writes PNG). Nothing is allocated for the
// samples before the size is checked against kMaxPicturePixels and, for
// PPM/PGM, against the bytes the file really holds.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tools {

// 8192 x 8192, the largest texture render; HWL allows no more either.
inline constexpr uint64_t kMaxPicturePixels = uint64_t{1} << 26;

struct Picture {
  int Width = 0;
  int Height = 0;
  int Channels = 0;              // 1 grey, 3 red, green, blue
  std::vector<uint8_t> Samples;  // row-major, Channels bytes per pixel
  bool DroppedAlpha = false;     // the file had an alpha channel, not kept
};

// Throws ToolError "NAME: ..." when the file cannot be read or decoded.
Picture ReadPicture(const std::string& name);

// Decodes bytes of any of the three formats; ToolError with the reason (no
// file name) otherwise. PPM/PGM samples with a maximum below 255 are scaled
// to 0..255.
Picture DecodePicture(std::span<const uint8_t> bytes);

// UsageError unless name can take this picture: a known extension, and no
// colour picture into a .pgm. Checked before any work is done.
void CheckPictureOutput(const std::string& name, bool colour);

// Encodes by the name's extension and writes it (tools/common/files.h).
// A grey picture written as PPM gets three equal channels.
void WritePicture(const std::string& name, const Picture& picture);

}  // namespace tools
