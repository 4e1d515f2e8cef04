// PNG support of the hwl tool's build: libpng on Linux (png_files_libpng.cpp);
// none on Windows, where the package ships no DLL besides the system's
// (windows/png_files_none.cpp refuses PNGs with a message naming PPM/PGM).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "tools/hwl/image_files.h"

inline constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Reads or writes a whole PNG at the file's position; false with a message.
bool ReadPng(std::FILE* file, ImageFile& image, std::string& error);
bool WritePng(std::FILE* file, const ImageFile& image, std::string& error);
