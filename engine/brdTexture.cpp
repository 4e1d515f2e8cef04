#include "engine/brdTexture.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>

#include "base/timed_span.h"
#include "engine/brdWinAPI.h"
#include "engine/file_error.h"
#include "engine/picture_decoding.h"

namespace {

constexpr int kBytesPerPixel = 4;  // every image, whatever Components says

size_t PixelCount(const PixelImage& image) {
  if (image.Width <= 0 || image.Height <= 0) return 0;
  return static_cast<size_t>(image.Width) * static_cast<size_t>(image.Height);
}

// The parameter set of every upload. A mipmapped texture is minified from its
// nearest mip level and magnified without filtering.
void SetParameters(bool mipmapped) {
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                   mipmapped ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mipmapped ? GL_NEAREST : GL_LINEAR);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
}

// Level 0, the mip chain when asked for (from the same bytes, so colours
// survive every re-upload), then the parameters; the texture must be bound.
void UploadBound(const PixelImage& image, bool mipmapped, GLenum format) {
  const TimedSpan span("GL uploads");
  gl.TexImage2D(GL_TEXTURE_2D, 0, image.Components, image.Width, image.Height, 0, format,
                GL_UNSIGNED_BYTE, image.Pixels);
  if (mipmapped) {
    glu.Build2DMipmaps(GL_TEXTURE_2D, image.Components, image.Width, image.Height, format,
                       GL_UNSIGNED_BYTE, image.Pixels);
  }
  SetParameters(mipmapped);
}

// Re-uploading makes a new texture name; the old one is deleted first.
void Replace(GLuint& textureId, const PixelImage& image, bool mipmapped, GLenum format) {
  gl.DeleteTextures(1, &textureId);
  gl.GenTextures(1, &textureId);
  gl.BindTexture(GL_TEXTURE_2D, textureId);
  UploadBound(image, mipmapped, format);
}

// A grey picture decodes to one byte per pixel; the texture wants four
// (blue, green, red, 0 like a colour picture), so the grey is spread over
// the three colour bytes.
std::unique_ptr<uint8_t[]> ExpandGrey(const uint8_t* grey, size_t count) {
  std::unique_ptr<uint8_t[]> pixels(new uint8_t[count * kBytesPerPixel]());
  for (size_t i = 0; i < count; ++i) {
    std::memset(&pixels[i * kBytesPerPixel], grey[i], 3);
  }
  return pixels;
}

// Why a fully read file is no texture, or empty: impossible header fields
// (the decoder's check, height 0 among them) or a depth that decodes to no
// pixels.
std::string UnusablePicture(const HwlStatus& status, const HwlHeader& header) {
  if (!status.Ok()) return status.Text();
  if (header.Depth != 8 && header.Depth != 24) {
    return "Depth " + std::to_string(header.Depth) + " is neither 8 nor 24";
  }
  return {};
}

}  // namespace

// [SECTION] Texture

Texture* Texture::Load(const char* file, int components, bool mipmapped) {
  Texture* texture = new Texture{};
  DecodedPicture picture = DecodePicture(file);
  const HwlStatus& status = picture.status;
  texture->Header = picture.header;
  std::unique_ptr<uint8_t[]> decoded = std::move(picture.pixels);
  // A missing or short file is the file layer's failure, told in the file
  // system's words where it has any; a file that reads fully but holds no
  // usable picture is this module's, naming the file and the field.
  if (status == HwlError::NotFound || status == HwlError::ShortRead) {
    const std::string reason = UnreadableReason(file);
    ExitWithFileError(file, reason.empty() ? status.Text() : reason, static_cast<int>(status.code));
  }
  if (const std::string problem = UnusablePicture(status, texture->Header); !problem.empty()) {
    ReportError("brdTexture", std::string("Could not load Texture: ") + file + ": " + problem);
  }
  const HwlHeader& header = texture->Header;
  texture->Image.Width = header.Width;
  texture->Image.Height = header.Height;
  texture->Image.Components = components;
  texture->Mipmapped = mipmapped;
  if (header.Depth == 8) decoded = ExpandGrey(decoded.get(), PixelCount(texture->Image));
  texture->Image.Pixels = decoded.release();

  gl.GenTextures(1, &texture->TextureId);
  gl.BindTexture(GL_TEXTURE_2D, texture->TextureId);
  UploadBound(texture->Image, mipmapped, GL_BGRA_EXT);
  return texture;
}

void Texture::Upload() {
  Replace(TextureId, Image, Mipmapped, GL_BGRA_EXT);
}

void Texture::Free() {
  gl.DeleteTextures(1, &TextureId);
  delete[] Image.Pixels;
  delete this;
}

// [SECTION] DynamicTexture

DynamicTexture* DynamicTexture::Create(int width, int height, int components, bool mipmapped) {
  DynamicTexture* texture = new DynamicTexture{};
  texture->Mipmapped = mipmapped;
  texture->Image.Width = width;
  texture->Image.Height = height;
  texture->Image.Components = components;
  // Four bytes per pixel whatever the component count: the pixel functions
  // and the GL_RGBA upload both read that many. Zero-filled, so a canvas
  // shows transparent black until its owner paints or copies into it.
  texture->Image.Pixels = new uint8_t[PixelCount(texture->Image) * kBytesPerPixel]();
  gl.GenTextures(1, &texture->TextureId);
  gl.BindTexture(GL_TEXTURE_2D, texture->TextureId);
  UploadBound(texture->Image, mipmapped, GL_RGBA);
  return texture;
}

void DynamicTexture::Upload() {
  Replace(TextureId, Image, Mipmapped, GL_RGBA);
}

void DynamicTexture::CopyFromScreen(int x, int y, int screenWidth, int screenHeight) {
  const int width = std::clamp(screenWidth - x, 0, Image.Width);
  const int height = std::clamp(screenHeight - y, 0, Image.Height);
  gl.BindTexture(GL_TEXTURE_2D, TextureId);
  if (width < Image.Width || height < Image.Height) {
    gl.TexImage2D(GL_TEXTURE_2D, 0, Image.Components, Image.Width, Image.Height, 0, GL_RGBA,
                  GL_UNSIGNED_BYTE, Image.Pixels);
  }
  // Only level 0 receives the copy, so mip levels must no longer be sampled.
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  if (width > 0 && height > 0) gl.CopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
}

void DynamicTexture::Free() {
  gl.DeleteTextures(1, &TextureId);
  delete[] Image.Pixels;
  delete this;
}

// [SECTION] pixel functions

void SetAlpha(PixelImage& image, uint8_t value) {
  const size_t count = PixelCount(image);
  for (size_t i = 0; i < count; ++i) image.Pixels[i * kBytesPerPixel + 3] = value;
}

void CopyAlpha(PixelImage& destination, const PixelImage& source) {
  // A smaller source leaves the alpha of the remaining destination pixels.
  const size_t count = std::min(PixelCount(destination), PixelCount(source));
  for (size_t i = 0; i < count; ++i) {
    destination.Pixels[i * kBytesPerPixel + 3] = source.Pixels[i * kBytesPerPixel];
  }
}

namespace {
bool Inside(const PixelImage& image, int x, int y) {
  return x >= 0 && x < image.Width && y >= 0 && y < image.Height;
}
size_t Offset(const PixelImage& image, int x, int y) {
  return (static_cast<size_t>(y) * static_cast<size_t>(image.Width) + static_cast<size_t>(x)) *
         kBytesPerPixel;
}
}  // namespace

void SetPixel(PixelImage& image, int x, int y, uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
  if (!Inside(image, x, y)) return;
  uint8_t* pixel = image.Pixels + Offset(image, x, y);
  pixel[0] = b0;
  pixel[1] = b1;
  pixel[2] = b2;
  pixel[3] = b3;
}

void GetPixel(const PixelImage& image, int x, int y, int32_t (&bytes)[4]) {
  if (!Inside(image, x, y)) return;
  const uint8_t* pixel = image.Pixels + Offset(image, x, y);
  for (int i = 0; i < 4; ++i) bytes[i] = pixel[i];
}
