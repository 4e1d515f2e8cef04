// HWL for the page: a layer encoded as a colour picture with the levels and
// bits chosen, with the figures the encoder tool reports; and an opened .hwl
// decoded for viewing.
#include <emscripten.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "hwl/hwl_decoder.h"
#include "hwl/hwl_encoder.h"
#include "texgen/texgen.h"

namespace {

struct Encoded {
  std::vector<uint8_t> bytes;
  double psnr = 0;
};
Encoded LastEncoded;

struct Decoded {
  std::vector<uint8_t> rgb;  // R, G, B per pixel
  int width = 0, height = 0;
};
Decoded LastDecoded;

// The RGB picture's planes through the colour path of the encoder.
std::vector<uint8_t> encodeRgb(const uint8_t* rgb, int width, int height, int levels,
                               const int (&bits)[3]) {
  const std::size_t count = std::size_t(width) * height;
  std::vector<double> source[3], planes[3];
  std::vector<int32_t> ints[3];
  double tables[3][kHwlTableEntries] = {};
  for (int c = 0; c < 3; ++c) {
    source[c].resize(count);
    planes[c].resize(count);
    ints[c].resize(count);
    for (std::size_t n = 0; n < count; ++n) source[c][n] = rgb[3 * n + c];
  }
  RgbToYuvPlanes(source[0].data(), source[1].data(), source[2].data(), planes[0].data(),
                 planes[1].data(), planes[2].data(), width, height, width, height, levels);
  QuantisePlanes(planes[0].data(), planes[1].data(), planes[2].data(), ints[0].data(),
                 ints[1].data(), ints[2].data(), width, height, levels, bits[0], bits[1], bits[2],
                 tables[0], tables[1], tables[2]);
  HwlMemoryStream stream;
  WriteHwlStream(stream, ints[0].data(), ints[1].data(), ints[2].data(), width, height,
                 kHwlColourDepth, levels, tables[0], tables[1], tables[2], bits[0], bits[1],
                 bits[2]);
  return stream.Bytes();
}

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
  LastEncoded.bytes = encodeRgb(rgb, width, height, levels, bits);
  const std::string fault = decodeInto(LastEncoded.bytes);
  if (!fault.empty()) {
    result = "error: the encoded result does not decode: " + fault;
    return result.c_str();
  }
  double squares = 0;
  const std::size_t samples = std::size_t(width) * height * 3;
  for (std::size_t i = 0; i < samples; ++i) {
    const double difference = double(LastDecoded.rgb[i]) - rgb[i];
    squares += difference * difference;
  }
  LastEncoded.psnr =
      squares == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 * double(samples) / squares);
  char figures[128];
  std::snprintf(figures, sizeof figures, "%zu bytes, %.3f bits per pixel, ",
                LastEncoded.bytes.size(), LastEncoded.bytes.size() * 8 / (double(width) * height));
  result = figures;
  if (std::isinf(LastEncoded.psnr)) {
    result += "lossless";
  } else {
    std::snprintf(figures, sizeof figures, "PSNR %.2f dB", LastEncoded.psnr);
    result += figures;
  }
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
