// The Windows build of the hwl tool reads and writes PPM and PGM only.
#include "tools/hwl/png_files.h"

bool ReadPng(std::FILE*, ImageFile&, std::string& error) {
  error = "this build reads no PNG (use a binary PPM or PGM)";
  return false;
}

bool WritePng(std::FILE*, const ImageFile&, std::string& error) {
  error = "this build writes no PNG (use .ppm or .pgm)";
  return false;
}
