// The hwl tool's picture files: PNG (where the build has it), binary PPM (P6) and PGM
// (P5) with 8-bit samples directly. Errors come back as a readable message.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ImageFile {
  int Width = 0;
  int Height = 0;
  int Channels = 0;              // 1 grey, 3 red, green, blue
  std::vector<uint8_t> Samples;  // row-major, Channels bytes per pixel
};

// PNG of any colour type and bit depth (reduced to 8-bit grey or RGB, alpha
// dropped), PPM or PGM, told apart by their signatures.
bool ReadImageFile(const std::string& fileName, ImageFile& image, std::string& error);
// The format follows the name's extension: .png, .ppm (grey written as three
// equal channels) or .pgm (grey images only).
bool WriteImageFile(const std::string& fileName, const ImageFile& image, std::string& error);
