/*
 * Client-side pixel work on tightly packed byte images. ConvertPixels turns a row-padded source
 * into packed RGB or RGBA. ScaleImage resamples a packed image by averaging over area. HalveImage
 * averages 2 x 2 blocks to build each next mipmap level from the one before, and PowerOfTwoBelow
 * gives a power-of-two size.
 */
#include "platform/gles3/texture_images.h"

#include <algorithm>

#include "engine/gl.h"

// Only 3, GL_RGB and GL_RGB8 give three components; every other value, GL_RGBA included, counts as
// four.
int ComponentsOf(GLint internalFormat) {
  switch (internalFormat) {
    case 3:
    case GL_RGB:
    case GL_RGB8:
      return 3;
    default:
      return 4;
  }
}

int SourceBytesPerPixel(GLenum format) {
  switch (format) {
    case GL_RGB:
      return 3;
    case GL_RGBA:
    case GL_BGRA_EXT:
      return 4;
    default:
      return 0;
  }
}

void ConvertPixels(const uint8_t* source, int width, int height, GLenum format, int rowAlignment,
                   int components, std::vector<uint8_t>& out) {
  const int sourceBytes = SourceBytesPerPixel(format);
  const size_t packedRow = static_cast<size_t>(width) * sourceBytes;
  // An alignment below 1 is treated as 1, so the rounding never divides by zero.
  const size_t align = static_cast<size_t>(std::max(rowAlignment, 1));
  // Rounds the packed row up to the alignment: width 5 in GL_RGB is 15 bytes, and with alignment 4
  // it becomes (15 + 3) / 4 * 4 = 16.
  const size_t sourceRow = (packedRow + align - 1) / align * align;
  out.resize(static_cast<size_t>(width) * height * components);
  uint8_t* target = out.data();
  for (int y = 0; y < height; ++y) {
    const uint8_t* pixel = source + y * sourceRow;
    for (int x = 0; x < width; ++x, pixel += sourceBytes, target += components) {
      const bool swapped = format == GL_BGRA_EXT;
      // For GL_BGRA_EXT, red comes from byte 2 and blue from byte 0.
      target[0] = pixel[swapped ? 2 : 0];
      target[1] = pixel[1];
      target[2] = pixel[swapped ? 0 : 2];
      // A three-byte source gets an opaque alpha of 255; a four-byte source written as three
      // components loses its alpha.
      if (components == 4) target[3] = sourceBytes == 4 ? pixel[3] : 255;
    }
  }
}

// Doubles while the next doubling still fits: 100 gives 64, 64 gives 64, and any size below 2
// gives 1.
int PowerOfTwoBelow(int size) {
  int power = 1;
  while (power * 2 <= size) power *= 2;
  return power;
}

void ScaleImage(const std::vector<uint8_t>& source, int width, int height, int components,
                int newWidth, int newHeight, std::vector<uint8_t>& out) {
  out.resize(static_cast<size_t>(newWidth) * newHeight * components);
  // Each target pixel spans stepX source columns: shrinking 100 to 64 gives 1.5625.
  const double stepX = static_cast<double>(width) / newWidth;
  const double stepY = static_cast<double>(height) / newHeight;
  for (int ty = 0; ty < newHeight; ++ty) {
    const double y0 = ty * stepY, y1 = y0 + stepY;
    for (int tx = 0; tx < newWidth; ++tx) {
      const double x0 = tx * stepX, x1 = x0 + stepX;
      double sums[4] = {};
      double area = 0;
      for (int sy = static_cast<int>(y0); sy < height && sy < y1; ++sy) {
        // The part of source row sy inside [y0, y1): with y0 1.5625 and y1 3.125, row 1 covers
        // 0.4375, row 2 covers 1 and row 3 covers 0.125.
        const double coverY = std::min<double>(sy + 1, y1) - std::max<double>(sy, y0);
        for (int sx = static_cast<int>(x0); sx < width && sx < x1; ++sx) {
          const double cover = coverY * (std::min<double>(sx + 1, x1) - std::max<double>(sx, x0));
          const uint8_t* pixel = &source[(static_cast<size_t>(sy) * width + sx) * components];
          for (int c = 0; c < components; ++c) sums[c] += cover * pixel[c];
          area += cover;
        }
      }
      uint8_t* target = &out[(static_cast<size_t>(ty) * newWidth + tx) * components];
      for (int c = 0; c < components; ++c) {
        // Dividing by the covered area makes the weights sum to one; + 0.5 rounds to nearest.
        target[c] = static_cast<uint8_t>(std::min(255.0, sums[c] / area + 0.5));
      }
    }
  }
}

void HalveImage(const std::vector<uint8_t>& source, int width, int height, int components,
                std::vector<uint8_t>& out) {
  const int newWidth = std::max(width / 2, 1);
  const int newHeight = std::max(height / 2, 1);
  // A side of 1 keeps a span of 1, so 4 x 1 halves to 2 x 1 by averaging pairs with count 2.
  const int spanX = width > 1 ? 2 : 1;
  const int spanY = height > 1 ? 2 : 1;
  const int count = spanX * spanY;
  out.resize(static_cast<size_t>(newWidth) * newHeight * components);
  for (int y = 0; y < newHeight; ++y) {
    for (int x = 0; x < newWidth; ++x) {
      for (int c = 0; c < components; ++c) {
        int sum = 0;
        for (int dy = 0; dy < spanY; ++dy) {
          for (int dx = 0; dx < spanX; ++dx) {
            const size_t sx = static_cast<size_t>(x) * spanX + dx;
            const size_t sy = static_cast<size_t>(y) * spanY + dy;
            sum += source[(sy * width + sx) * components + c];
          }
        }
        // Adding count / 2 rounds to nearest: 1, 2, 2, 2 sum to 7, and (7 + 2) / 4 gives 2.
        out[(static_cast<size_t>(y) * newWidth + x) * components + c] =
            static_cast<uint8_t>((sum + count / 2) / count);
      }
    }
  }
}
