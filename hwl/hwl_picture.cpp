#include "hwl/hwl_picture.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>

#include "hwl/hwl_decoder.h"
#include "hwl/hwl_encoder.h"

namespace {

// Sample n of plane c as the encoder sees it: Y, U or V of a colour
// picture, the sample of a one-channel grey picture, the brightness (the
// colour planes' Y) of a grey picture from three channels.
double PlaneSample(const uint8_t* samples, int channels, bool colour, int c, size_t n) {
  const uint8_t* p = &samples[n * channels];
  if (channels == 1) return p[0];
  return YuvOfRgb(colour ? c : 0, p[0], p[1], p[2]);
}

}  // namespace

HwlEncodedPicture EncodeHwlPicture(const uint8_t* samples, int channels, int width, int height,
                                   const HwlPictureSettings& s, bool colour) {
  const size_t count = size_t(width) * height;
  HwlEncodedPicture result;
  result.colour = colour;
  // One coefficient plane at a time, each coded before the next is made.
  HwlPlaneWriter writer(width, height, colour ? kHwlColourDepth : kHwlGreyDepth, s.levels, s.bits);
  std::vector<double> plane(count);
  for (int c = 0; c < (colour ? 3 : 1); ++c) {
    for (size_t n = 0; n < count; ++n) plane[n] = PlaneSample(samples, channels, colour, c, n);
    ForwardWavelet(plane.data(), plane.data(), width, height, width, height, s.levels);
    if (s.zeroSmall)
      result.zeroed += ZeroSmallCoefficients(plane.data(), s.threshold, width, height, s.levels);
    writer.AddPlane(plane.data());
  }
  result.bytes = writer.Finish();
  return result;
}

double DecodedPsnr(const HwlEncodedPicture& encoded, const uint8_t* samples, int channels) {
  HwlByteView stream(encoded.bytes);
  std::unique_ptr<uint8_t[]> pixels;
  HwlHeader header{};
  if (LoadHwlImageFromStream(pixels, header, stream, true) != HwlError::None || !pixels)
    return std::numeric_limits<double>::quiet_NaN();
  // What a perfect decoder gives back: the samples, or for a grey picture
  // from three channels the brightness it was encoded from.
  const size_t count = size_t(header.Width) * header.Height;
  const int compared = encoded.colour ? 3 : 1;
  double squares = 0;
  for (size_t n = 0; n < count; ++n) {
    for (int c = 0; c < compared; ++c) {
      // Colour comes back as blue, green, red, 0 per pixel.
      const uint8_t decoded = encoded.colour ? pixels[4 * n + 2 - c] : pixels[n];
      const double reference =
          encoded.colour ? samples[3 * n + c] : PlaneSample(samples, channels, false, 0, n);
      const double difference = decoded - reference;
      squares += difference * difference;
    }
  }
  return squares == 0 ? INFINITY
                      : 10 * std::log10(255.0 * 255.0 * double(count) * compared / squares);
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
