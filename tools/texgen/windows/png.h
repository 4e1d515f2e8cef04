// The Windows build's PNG writer for the texgen tool, under the name and with
// the few declarations the tool's source uses: there is no PNG library for
// the MinGW targets and the package ships no DLL besides the system's.
//
// Writes 8-bit RGB or grey PNG files whose image data is deflate-stored (no
// compression): valid for every PNG reader, about 3 bytes a pixel. Nothing
// else of the format is offered; the Linux build uses the real library.
#pragma once

#include <cstdint>

using png_uint_32 = uint32_t;
using png_int_32 = int32_t;

inline constexpr png_uint_32 PNG_IMAGE_VERSION = 1;
inline constexpr png_uint_32 PNG_FORMAT_GRAY = 0;
inline constexpr png_uint_32 PNG_FORMAT_RGB = 2;

struct png_image {
  void* opaque;
  png_uint_32 version;
  png_uint_32 width;
  png_uint_32 height;
  png_uint_32 format;  // PNG_FORMAT_RGB or PNG_FORMAT_GRAY
  png_uint_32 flags;
  png_uint_32 colormap_entries;
  png_uint_32 warning_or_error;
  char message[64];
};

// Writes image from buffer (rows of row_stride bytes; 0 means packed) to
// file_name. Returns 1 on success, 0 with image->message set on failure.
// convert_to_8_bit and colormap are accepted and ignored: 8-bit only.
int png_image_write_to_file(png_image* image, const char* file_name, int convert_to_8_bit,
                            const void* buffer, png_int_32 row_stride, const void* colormap);
