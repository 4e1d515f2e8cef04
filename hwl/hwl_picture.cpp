#include "hwl/hwl_picture.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>

#include "hwl/hwl_decoder.h"
#include "hwl/hwl_encoder.h"

HwlEncodedPicture EncodeHwlPicture(const uint8_t* samples, int channels, int width, int height,
                                   const HwlPictureSettings& s, bool colour) {
  const int levels = s.levels;
  const size_t count = size_t(width) * height;
  HwlEncodedPicture result;
  result.colour = colour;
  std::vector<double> planes[3];
  std::vector<int32_t> ints[3];
  double tables[3][kHwlTableEntries] = {};
  const int planeCount = colour ? 3 : 1;
  for (int c = 0; c < planeCount; ++c) {
    planes[c].resize(count);
    ints[c].resize(count);
  }
  if (colour) {
    result.reference.assign(samples, samples + count * 3);
    std::vector<double> rgb[3];
    for (int c = 0; c < 3; ++c) {
      rgb[c].resize(count);
      for (size_t n = 0; n < count; ++n) rgb[c][n] = samples[3 * n + c];
    }
    RgbToYuvPlanes(rgb[0].data(), rgb[1].data(), rgb[2].data(), planes[0].data(), planes[1].data(),
                   planes[2].data(), width, height, width, height, levels);
  } else {
    for (size_t n = 0; n < count; ++n) {
      const uint8_t* p = &samples[n * channels];
      // Brightness of a colour picture, weighted as the colour planes' Y.
      planes[0][n] =
          channels == 1 ? p[0] : static_cast<double>(p[0] * 0.3L + p[1] * 0.59L + p[2] * 0.11L);
    }
    result.reference = planes[0];
    ForwardWavelet(planes[0].data(), planes[0].data(), width, height, width, height, levels);
  }
  if (s.zeroSmall)
    for (int c = 0; c < planeCount; ++c)
      result.zeroed += ZeroSmallCoefficients(planes[c].data(), s.threshold, width, height, levels);
  if (colour) {
    QuantisePlanes(planes[0].data(), planes[1].data(), planes[2].data(), ints[0].data(),
                   ints[1].data(), ints[2].data(), width, height, levels, s.bits[0], s.bits[1],
                   s.bits[2], tables[0], tables[1], tables[2]);
  } else {
    QuantisePlane(planes[0].data(), ints[0].data(), width, height, levels, s.bits[0], tables[0]);
  }
  HwlMemoryStream stream;
  WriteHwlStream(stream, ints[0].data(), ints[1].data(), ints[2].data(), width, height,
                 colour ? kHwlColourDepth : kHwlGreyDepth, levels, tables[0], tables[1], tables[2],
                 s.bits[0], s.bits[1], s.bits[2]);
  result.bytes = stream.Bytes();
  return result;
}

double DecodedPsnr(const HwlEncodedPicture& encoded) {
  HwlMemoryStream stream(encoded.bytes);
  std::unique_ptr<uint8_t[]> pixels;
  HwlHeader header{};
  if (LoadHwlImageFromStream(pixels, header, stream, true) != HwlError::None || !pixels)
    return std::numeric_limits<double>::quiet_NaN();
  double squares = 0;
  const size_t samples = encoded.reference.size();
  for (size_t i = 0; i < samples; ++i) {
    // Colour comes back as blue, green, red, 0 per pixel.
    const uint8_t decoded = encoded.colour ? pixels[4 * (i / 3) + 2 - i % 3] : pixels[i];
    const double difference = decoded - encoded.reference[i];
    squares += difference * difference;
  }
  return squares == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 * samples / squares);
}

std::string DescribeHwlCost(const HwlEncodedPicture& encoded, int width, int height, double psnr) {
  char figures[128];
  std::snprintf(figures, sizeof figures, "%zu bytes, %.3f bits per pixel, ", encoded.bytes.size(),
                encoded.bytes.size() * 8 / (double(width) * height));
  std::string text = figures;
  if (std::isinf(psnr)) {
    text += "lossless";
  } else {
    std::snprintf(figures, sizeof figures, "PSNR %.2f dB", psnr);
    text += figures;
  }
  return text;
}
