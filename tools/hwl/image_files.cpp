/*
 * Reads a picture into an ImageFile, telling PNG from binary PPM or PGM by the first bytes, and
 * writes one in the format the name's extension picks. PNG goes through ReadPng and WritePng,
 * while P5 and P6 are parsed and written here with 8-bit samples row by row. A failure returns
 * false with a message in error, taken from errno where a C file call failed.
 */
#include "tools/hwl/image_files.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "tools/hwl/png_files.h"

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

std::string Extension(const std::string& fileName) {
  const size_t dot = fileName.find_last_of('.');
  // A dot with a slash after it belongs to a directory, so "out.d/pic" has no extension, while
  // "A.PNG" gives "png" once lowercased.
  if (dot == std::string::npos || fileName.find('/', dot) != std::string::npos) return "";
  std::string extension = fileName.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

// [SECTION] PPM / PGM

// Reads one header number, skipping white space and # comments.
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
    // Refusing any number above 2^24 as malformed stops a long run of digits before it can
    // overflow.
    if (value > 1 << 24) return false;
    c = std::fgetc(file);
  }
  number = static_cast<int>(value);
  return c != EOF && std::isspace(c);  // exactly one white space byte before the samples
}

bool ReadNetpbm(std::FILE* file, char kind, ImageFile& image, std::string& error) {
  int maxValue = 0;
  if (!ReadNumber(file, image.Width) || !ReadNumber(file, image.Height) ||
      !ReadNumber(file, maxValue) || image.Width <= 0 || image.Height <= 0) {
    error = "malformed PPM/PGM header";
    return false;
  }
  if (maxValue < 1 || maxValue > 255) {
    error = "only 8-bit PPM/PGM samples are supported";
    return false;
  }
  image.Channels = kind == '6' ? 3 : 1;
  // P6 keeps three bytes per pixel and P5 one, so "P6 4 2 255" asks for 4 x 2 x 3 = 24 bytes. They
  // are read as stored, right after the header's one separating white space.
  image.Samples.assign(size_t(image.Width) * image.Height * image.Channels, 0);
  if (std::fread(image.Samples.data(), 1, image.Samples.size(), file) != image.Samples.size()) {
    error = "file ends before its last sample";
    return false;
  }
  return true;
}

bool WriteNetpbm(std::FILE* file, const ImageFile& image, int channels) {
  std::fprintf(file, "P%c\n%d %d\n255\n", channels == 3 ? '6' : '5', image.Width, image.Height);
  // Equal channel counts copy the samples as they are. Otherwise a grey image is going to PPM,
  // since WriteImageFile refuses colour as PGM, and each grey byte becomes three equal bytes.
  if (channels == image.Channels)
    return std::fwrite(image.Samples.data(), 1, image.Samples.size(), file) == image.Samples.size();
  std::vector<uint8_t> rgb(image.Samples.size() * 3);
  for (size_t n = 0; n < image.Samples.size(); ++n)
    rgb[3 * n] = rgb[3 * n + 1] = rgb[3 * n + 2] = image.Samples[n];
  return std::fwrite(rgb.data(), 1, rgb.size(), file) == rgb.size();
}

}  // namespace

bool ReadImageFile(const std::string& fileName, ImageFile& image, std::string& error) {
  File file(std::fopen(fileName.c_str(), "rb"));
  if (!file) {
    error = std::strerror(errno);
    return false;
  }
  uint8_t signature[8] = {};
  const size_t got = std::fread(signature, 1, sizeof signature, file.get());
  // PNG needs all eight signature bytes, but two are enough for P5 or P6. rewind gives ReadPng the
  // file from its start, while the PPM/PGM parser goes on right after the magic.
  if (got == 8 && std::memcmp(signature, kPngSignature, 8) == 0) {
    std::rewind(file.get());
    return ReadPng(file.get(), image, error);
  }
  if (got >= 2 && signature[0] == 'P' && (signature[1] == '5' || signature[1] == '6')) {
    std::fseek(file.get(), 2, SEEK_SET);
    return ReadNetpbm(file.get(), static_cast<char>(signature[1]), image, error);
  }
  error = "not a PNG, binary PPM (P6) or binary PGM (P5) file";
  return false;
}

bool WriteImageFile(const std::string& fileName, const ImageFile& image, std::string& error) {
  const std::string extension = Extension(fileName);
  // The extension is checked before fopen, so a refused name never creates or truncates a file.
  if (extension != "png" && extension != "ppm" && extension != "pgm") {
    error = "unknown output format (use .png, .ppm or .pgm)";
    return false;
  }
  if (extension == "pgm" && image.Channels != 1) {
    error = "a colour image cannot be written as PGM (use .png or .ppm)";
    return false;
  }
  File file(std::fopen(fileName.c_str(), "wb"));
  if (!file) {
    error = std::strerror(errno);
    return false;
  }
  bool ok;
  if (extension == "png") {
    ok = WritePng(file.get(), image, error);
  } else {
    ok = WriteNetpbm(file.get(), image, extension == "ppm" ? 3 : 1);
    if (!ok) error = std::strerror(errno);
  }
  // release keeps File from closing the stream a second time. A close failure is reported only if
  // the write had succeeded, so the first error's message stays.
  if (std::fclose(file.release()) != 0 && ok) {
    error = std::strerror(errno);
    ok = false;
  }
  return ok;
}
