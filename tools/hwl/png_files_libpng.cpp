// The hwl tool's PNG files through libpng (the Linux build).
#include <png.h>

#include <vector>

#include "tools/hwl/png_files.h"

namespace {

// error points at the caller's message string, handed over when the struct was created. The
// message is stored there before the long jump back to the setjmp in ReadPng or WritePng, which
// frees the structs and returns false.
void PngError(png_structp png, png_const_charp message) {
  auto* error = static_cast<std::string*>(png_get_error_ptr(png));
  *error = message;
  png_longjmp(png, 1);
}

// Warnings are ignored; only errors stop a read or write.
void PngWarning(png_structp, png_const_charp) {}

}  // namespace

bool ReadPng(std::FILE* file, ImageFile& image, std::string& error) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, PngError, PngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    error = "out of memory";
    return false;
  }
  // Declared before setjmp, so a jump back stays inside its lifetime and its memory is still freed
  // when the function returns.
  std::vector<png_bytep> rows;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  const png_byte colourType = png_get_color_type(png, info);
  // These transforms take effect at png_read_update_info. 16-bit samples become 8-bit, 1, 2 and
  // 4-bit ones a byte each, alpha is dropped and palettes become RGB. This aims at one channel for
  // grey and three for colour, which is checked below.
  png_set_strip_16(png);
  png_set_packing(png);
  png_set_strip_alpha(png);
  if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
    png_set_expand_gray_1_2_4_to_8(png);
  png_read_update_info(png, info);
  image.Width = static_cast<int>(png_get_image_width(png, info));
  image.Height = static_cast<int>(png_get_image_height(png, info));
  image.Channels = png_get_channels(png, info);
  if (image.Channels != 1 && image.Channels != 3) {
    png_destroy_read_struct(&png, &info, nullptr);
    error = "unsupported PNG channel layout";
    return false;
  }
  const size_t rowBytes = size_t(image.Width) * image.Channels;
  image.Samples.assign(rowBytes * image.Height, 0);
  rows.resize(image.Height);
  // Each row pointer aims into Samples, so libpng decodes straight into the image. A 5-pixel RGB
  // row spans 15 bytes, with row y starting at 15 * y.
  for (int y = 0; y < image.Height; ++y) rows[y] = image.Samples.data() + y * rowBytes;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

bool WritePng(std::FILE* file, const ImageFile& image, std::string& error) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, PngError, PngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    error = "out of memory";
    return false;
  }
  std::vector<png_bytep> rows(image.Height);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, image.Width, image.Height, 8,
               image.Channels == 1 ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  const size_t rowBytes = size_t(image.Width) * image.Channels;
  for (int y = 0; y < image.Height; ++y)
    rows[y] = const_cast<png_bytep>(image.Samples.data() + y * rowBytes);
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}
