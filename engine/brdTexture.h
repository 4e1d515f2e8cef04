// brdTexture: pictures as GL textures that keep their pixels in memory, so
// that alpha channels can be made from picture contents and canvases painted
// and uploaded again.
//
// Objects are heap records, zero-filled at creation; Load/Create return a new
// one and Free releases its GL texture, its pixels and the object itself.
// Fields are plain data that scenes read directly (TextureId, Image).
#pragma once

#include <cstdint>

#include "engine/gl.h"
#include "hwl/hwl_format.h"

// Width x Height pixels of 4 bytes, row 0 first. A Texture holds blue, green,
// red, alpha; a DynamicTexture red, green, blue, alpha. Owned by the object
// that embeds it.
struct PixelImage {
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t Components = 0;  // given to GL: 3 (RGB) or 4 (RGBA)
  uint8_t* Pixels = nullptr;
};

struct Texture {
  HwlHeader Header{};
  bool Mipmapped = false;
  PixelImage Image;
  GLuint TextureId = 0;

  // Decodes file, uploads it and leaves it bound. A grey picture is spread
  // to blue = green = red. A missing or unreadable file ends the program with
  // a file error; a picture that cannot be a texture is reported as
  // ("brdTexture", "Could not load Texture: FILE: FIELD").
  static Texture* Load(const char* file, int components, bool mipmapped);
  // Replaces the GL texture (new name) with one made from Image.
  void Upload();
  void Free();
};

struct DynamicTexture {
  bool Mipmapped = false;
  PixelImage Image;
  GLuint TextureId = 0;

  // A zero-filled canvas of four bytes per pixel (whatever components says:
  // the pixel functions and the GL_RGBA upload read four), uploaded and bound.
  static DynamicTexture* Create(int width, int height, int components, bool mipmapped);
  void Upload();
  // Copies a Width x Height block of the framebuffer at window pixel (x, y),
  // origin bottom left, into the texture; the pixel buffer is not touched.
  // The part of the block outside the screenWidth x screenHeight framebuffer,
  // whose contents GL leaves undefined, shows the pixel buffer instead: the
  // texture is uploaded from it first and only the inside part is copied.
  void CopyFromScreen(int x, int y, int screenWidth, int screenHeight);
  void Free();
};

void SetAlpha(PixelImage& image, uint8_t value);
// Alpha of each destination pixel := byte 0 of the source pixel; never reads
// past the smaller image. The two may be the same image.
void CopyAlpha(PixelImage& destination, const PixelImage& source);
// Writes the four bytes of pixel (x, y); does nothing outside the image.
void SetPixel(PixelImage& image, int x, int y, uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3);
// Reads the four bytes of pixel (x, y) into bytes; outside the image bytes
// keeps what it held.
void GetPixel(const PixelImage& image, int x, int y, int32_t (&bytes)[4]);
