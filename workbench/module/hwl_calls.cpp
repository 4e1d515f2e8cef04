// HWL for the page: a layer encoded as a colour picture with the levels and
// bits chosen, with the figures the encoder tool reports; and an opened .hwl
// decoded for viewing.
#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "hwl/hwl_decoder.h"
#include "hwl/hwl_picture.h"
#include "texgen/texgen.h"

namespace {

HwlEncodedPicture LastEncoded;

struct Decoded {
  std::vector<uint8_t> rgb;  // R, G, B per pixel
  int width = 0, height = 0;
};
Decoded LastDecoded;

// Decodes bytes into LastDecoded; the decoder's message, or "".
std::string decodeInto(std::vector<uint8_t> bytes) {
  HwlMemoryStream stream(std::move(bytes));
  std::unique_ptr<uint8_t[]> pixels;
  HwlHeader header{};
  const HwlStatus status = LoadHwlImageFromStream(pixels, header, stream, true);
  if (!status.Ok()) return status.Text();
  if (!pixels) return "depth " + std::to_string(header.Depth) + " holds no picture";
  const std::size_t count = std::size_t(header.Width) * header.Height;
  LastDecoded.width = header.Width;
  LastDecoded.height = header.Height;
  LastDecoded.rgb.resize(count * 3);
  const bool colour = header.Depth == kHwlColourDepth;
  for (std::size_t n = 0; n < count; ++n) {
    for (int c = 0; c < 3; ++c) {
      // Colour comes back as blue, green, red, 0 per pixel.
      LastDecoded.rgb[3 * n + c] = colour ? pixels[4 * n + 2 - c] : pixels[n];
    }
  }
  return {};
}

}  // namespace

extern "C" {

// Encodes layer n of the last render. Returns the report ("N bytes, X bits
// per pixel, PSNR Y dB" or "... lossless") or, when the size does not allow
// the levels, the reason; wbHwlBytes / wbHwlSize then hold the file.
EMSCRIPTEN_KEEPALIVE const char* wbEncodeHwl(int32_t layer, int levels, int bitsY, int bitsU,
                                             int bitsV) {
  static std::string result;
  const uint8_t* rgb = texgen::layerData(layer);
  const int width = texgen::LayerWidth, height = texgen::LayerHeight;
  const int block = 2 << levels;
  const int bits[3] = {bitsY, bitsU, bitsV};
  LastEncoded = {};
  if (rgb == nullptr) {
    result = "error: nothing rendered";
    return result.c_str();
  }
  if (levels < 0 || levels > kHwlMaxLevels || width % block != 0 || height % block != 0) {
    result = "error: " + std::to_string(width) + "x" + std::to_string(height) +
             " cannot be encoded with " + std::to_string(levels) +
             " levels: width and height must be multiples of " + std::to_string(block);
    return result.c_str();
  }
  for (int bit : bits) {
    if (bit < 1 || bit > kHwlMaxValueBits) {
      result = "error: bits must be 1 to " + std::to_string(kHwlMaxValueBits);
      return result.c_str();
    }
  }
  HwlPictureSettings settings;
  settings.levels = levels;
  std::copy(std::begin(bits), std::end(bits), settings.bits);
  LastEncoded = EncodeHwlPicture(rgb, 3, width, height, settings, true);
  const double psnr = DecodedPsnr(LastEncoded, rgb, 3);
  if (std::isnan(psnr)) {
    result = "error: the encoded result does not decode";
    return result.c_str();
  }
  result = DescribeHwlCost(LastEncoded, width, height, psnr);
  return result.c_str();
}

EMSCRIPTEN_KEEPALIVE const uint8_t* wbHwlBytes() {
  return LastEncoded.bytes.data();
}
EMSCRIPTEN_KEEPALIVE int wbHwlSize() {
  return int(LastEncoded.bytes.size());
}

// Decodes size bytes at bytes (the page's copy of an .hwl file); the
// decoder's message or "". wbDecodedRgb / Width / Height then hold the picture.
EMSCRIPTEN_KEEPALIVE const char* wbDecodeHwl(const uint8_t* bytes, int size) {
  static std::string result;
  LastDecoded = {};
  result = decodeInto(std::vector<uint8_t>(bytes, bytes + size));
  return result.c_str();
}

EMSCRIPTEN_KEEPALIVE const uint8_t* wbDecodedRgb() {
  return LastDecoded.rgb.data();
}
EMSCRIPTEN_KEEPALIVE int wbDecodedWidth() {
  return LastDecoded.width;
}
EMSCRIPTEN_KEEPALIVE int wbDecodedHeight() {
  return LastDecoded.height;
}

}  // extern "C"
