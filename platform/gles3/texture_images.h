// Pixel work done on the client before an upload: the show's pixel formats
// turned into what OpenGL ES 3.0 takes, and the levels of a mipmap chain.
// Images here are tightly packed rows, one byte per component.
#pragma once

#include <GL/gl.h>

#include <cstdint>
#include <vector>

// The component count (3 or 4) of a 1.1 internal format: 3, 4, GL_RGB,
// GL_RGBA and their sized forms.
int ComponentsOf(GLint internalFormat);

// Bytes per pixel of a source format (GL_RGB, GL_RGBA, GL_BGRA_EXT), or 0.
int SourceBytesPerPixel(GLenum format);

// Converts width x height pixels of format, rows padded to rowAlignment
// bytes, into packed RGB (components 3) or RGBA (components 4). BGRA is
// swizzled; a missing alpha is 255; an unused alpha is dropped.
void ConvertPixels(const uint8_t* source, int width, int height, GLenum format, int rowAlignment,
                   int components, std::vector<uint8_t>& out);

// The largest power of two not above size (size >= 1).
int PowerOfTwoBelow(int size);

// Resamples an image to another size, each target pixel the mean of the
// source area it covers (rounded to nearest).
void ScaleImage(const std::vector<uint8_t>& source, int width, int height, int components,
                int newWidth, int newHeight, std::vector<uint8_t>& out);

// The next mipmap level: each pixel the rounded mean of the 2 x 2 block (or
// 2 x 1 once a side is 1) it replaces. Sizes must be powers of two.
void HalveImage(const std::vector<uint8_t>& source, int width, int height, int components,
                std::vector<uint8_t>& out);
