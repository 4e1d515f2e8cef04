// The Linux build's PNG through the PNG library, in memory.
#include <png.h>

#include <cstring>
#include <string>

#include "tools/common/png_codec.h"
#include "tools/common/tool_main.h"

namespace tools {
namespace {

// Source for libpng's read callback: the whole file in memory, the read position and the first
// error message.
struct Reader {
  std::span<const uint8_t> bytes;
  size_t at = 0;
  std::string error;
};

// Destination for the write callback: the encoded bytes grow here, and error keeps the first
// message.
struct Writer {
  std::vector<uint8_t> bytes;
  std::string error;
};

// One error handler serves both directions; Owner is Reader or Writer, matching the error pointer
// given at creation. It never returns: png_longjmp goes back to the setjmp in DecodePng or
// EncodePng, which destroys the structs and throws.
template <typename Owner>
void OnError(png_structp png, png_const_charp message) {
  // The first message is the cause; a tool's own stop (too large) sets it first.
  std::string& error = static_cast<Owner*>(png_get_error_ptr(png))->error;
  if (error.empty()) error = message;
  png_longjmp(png, 1);
}

// Warnings are dropped, so only errors reach the user.
void OnWarning(png_structp, png_const_charp) {}

void ReadBytes(png_structp png, png_bytep destination, size_t count) {
  auto* reader = static_cast<Reader*>(png_get_io_ptr(png));
  // at never exceeds the size, so the subtraction cannot wrap. A short file becomes a libpng
  // error, and its message is kept by OnError.
  if (count > reader->bytes.size() - reader->at) png_error(png, "file ends early");
  std::memcpy(destination, reader->bytes.data() + reader->at, count);
  reader->at += count;
}

void WriteBytes(png_structp png, png_bytep source, size_t count) {
  auto& bytes = static_cast<Writer*>(png_get_io_ptr(png))->bytes;
  bytes.insert(bytes.end(), source, source + count);
}

// Nothing is buffered outside the vector, so there is nothing to flush.
void Flush(png_structp) {}

// The largest side the reader accepts before it looks at the pixel count.
constexpr png_uint_32 kMaxSide = 1u << 20;

}  // namespace

Picture DecodePng(std::span<const uint8_t> bytes) {
  Reader reader{bytes, 0, {}};
  png_structp png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader, OnError<Reader>, OnWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // A failure of either allocation ends here, and RunTool reports it as running out of memory.
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    throw std::bad_alloc();
  }
  Picture picture;
  std::vector<png_bytep> rows;
  // Every png_error after this point lands here, whether it comes from libpng or from the size
  // check below, with reader.error already holding the first message.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    throw ToolError(reader.error);
  }
  png_set_read_fn(png, &reader, ReadBytes);
  // Sides over 2^20 are refused while the header is read, before the pixel count below is
  // computed.
  png_set_user_limits(png, kMaxSide, kMaxSide);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info),
                    height = png_get_image_height(png, info);
  // For example, 10000 x 8000 is 80,000,000 pixels, which is above 2^26 (67,108,864), so it is
  // refused before any sample memory is allocated.
  if (uint64_t{width} * height > kMaxPicturePixels) {
    reader.error = "picture too large: " + std::to_string(width) + "x" + std::to_string(height) +
                   " (at most " + std::to_string(kMaxPicturePixels) + " pixels)";
    // reader.error is set first, so OnError keeps this full message instead of "too large".
    png_error(png, "too large");
  }
  const png_byte colourType = png_get_color_type(png, info);
  // A tRNS chunk also carries transparency, so it counts as alpha even in a file without an alpha
  // channel.
  picture.DroppedAlpha =
      (colourType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  // Together these reduce any input to 8-bit samples without alpha: 16-bit samples are cut to 8,
  // packed 1, 2 and 4-bit samples are spread to a byte each, and palettes become RGB.
  png_set_strip_16(png);
  png_set_packing(png);
  png_set_strip_alpha(png);
  if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
    png_set_expand_gray_1_2_4_to_8(png);
  // Needed so that png_read_image delivers an interlaced file as full rows.
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  picture.Width = static_cast<int>(width);
  picture.Height = static_cast<int>(height);
  // After png_read_update_info this count reflects the transformations, so it is 1 or 3.
  picture.Channels = png_get_channels(png, info);
  const size_t rowBytes = size_t(width) * picture.Channels;
  picture.Samples.resize(rowBytes * height);
  rows.resize(height);
  // Each row pointer aims into Samples, so libpng decodes straight into the picture.
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = picture.Samples.data() + y * rowBytes;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return picture;
}

std::vector<uint8_t> EncodePng(const Picture& picture, int level) {
  Writer writer;
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &writer, OnError<Writer>, OnWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    throw std::bad_alloc();
  }
  const size_t rowBytes = size_t(picture.Width) * picture.Channels;
  std::vector<png_bytep> rows(picture.Height);
  for (int y = 0; y < picture.Height; ++y)
    rows[y] = const_cast<png_bytep>(picture.Samples.data() + y * rowBytes);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw ToolError("cannot encode the PNG: " + writer.error);
  }
  png_set_write_fn(png, &writer, WriteBytes, Flush);
  // level is EncodePng's default of 6 unless the caller passes another.
  png_set_compression_level(png, level);
  png_set_IHDR(png, info, picture.Width, picture.Height, 8,
               picture.Channels == 1 ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::move(writer.bytes);
}

}  // namespace tools
