// The Windows build's picture files for the hwl tool: binary PPM (P6) and
// PGM (P5) with 8-bit samples. There is no PNG library for the MinGW
// targets, and the package ships no DLL besides the system's; a PNG is
// refused with a message that names the formats that work.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "tools/hwl/image_files.h"

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

std::string Extension(const std::string& fileName) {
  const size_t dot = fileName.find_last_of('.');
  if (dot == std::string::npos || fileName.find_first_of("/\\", dot) != std::string::npos)
    return "";
  std::string extension = fileName.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

// One header number, skipping white space and # comments.
bool ReadNumber(std::FILE* file, int& number) {
  int c = std::fgetc(file);
  while (c != EOF && (std::isspace(c) || c == '#')) {
    if (c == '#')
      while (c != EOF && c != '\n') c = std::fgetc(file);
    c = std::fgetc(file);
  }
  if (c == EOF || !std::isdigit(c)) return false;
  long value = 0;
  while (c != EOF && std::isdigit(c)) {
    value = value * 10 + (c - '0');
    if (value > 1 << 24) return false;
    c = std::fgetc(file);
  }
  number = static_cast<int>(value);
  return c != EOF && std::isspace(c);  // exactly one white space byte before the samples
}

}  // namespace

bool ReadImageFile(const std::string& fileName, ImageFile& image, std::string& error) {
  File file(std::fopen(fileName.c_str(), "rb"));
  if (!file) {
    error = std::strerror(errno);
    return false;
  }
  char magic[2] = {};
  if (std::fread(magic, 1, 2, file.get()) != 2 || magic[0] != 'P' ||
      (magic[1] != '5' && magic[1] != '6')) {
    error = "not a binary PPM (P6) or PGM (P5) file (this build reads no PNG)";
    return false;
  }
  int maxValue = 0;
  if (!ReadNumber(file.get(), image.Width) || !ReadNumber(file.get(), image.Height) ||
      !ReadNumber(file.get(), maxValue) || image.Width <= 0 || image.Height <= 0) {
    error = "malformed PPM/PGM header";
    return false;
  }
  if (maxValue < 1 || maxValue > 255) {
    error = "only 8-bit PPM/PGM samples are supported";
    return false;
  }
  image.Channels = magic[1] == '6' ? 3 : 1;
  image.Samples.assign(size_t(image.Width) * image.Height * image.Channels, 0);
  if (std::fread(image.Samples.data(), 1, image.Samples.size(), file.get()) !=
      image.Samples.size()) {
    error = "file ends before its last sample";
    return false;
  }
  return true;
}

bool WriteImageFile(const std::string& fileName, const ImageFile& image, std::string& error) {
  const std::string extension = Extension(fileName);
  if (extension != "ppm" && extension != "pgm") {
    error = "unknown output format (this build writes .ppm or .pgm)";
    return false;
  }
  if (extension == "pgm" && image.Channels != 1) {
    error = "a colour image cannot be written as PGM (use .ppm)";
    return false;
  }
  File file(std::fopen(fileName.c_str(), "wb"));
  if (!file) {
    error = std::strerror(errno);
    return false;
  }
  const int channels = extension == "ppm" ? 3 : 1;
  std::fprintf(file.get(), "P%c\n%d %d\n255\n", channels == 3 ? '6' : '5', image.Width,
               image.Height);
  bool ok;
  if (channels == image.Channels) {
    ok = std::fwrite(image.Samples.data(), 1, image.Samples.size(), file.get()) ==
         image.Samples.size();
  } else {  // grey as three equal channels
    std::vector<uint8_t> rgb(image.Samples.size() * 3);
    for (size_t n = 0; n < image.Samples.size(); ++n)
      rgb[3 * n] = rgb[3 * n + 1] = rgb[3 * n + 2] = image.Samples[n];
    ok = std::fwrite(rgb.data(), 1, rgb.size(), file.get()) == rgb.size();
  }
  if (std::fclose(file.release()) != 0) ok = false;
  if (!ok) error = std::strerror(errno);
  return ok;
}
