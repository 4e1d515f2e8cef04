// A whole picture encoded in memory, as the hwl tool and the texture
// workbench encode it: interleaved 8-bit samples in, the file's bytes out,
// and how close the decoded file comes to the picture.
//
// Colour encodes three channels (red, green, blue) as the Y, U and V planes;
// grey encodes one plane: the samples themselves for one channel, or the
// brightness weighted as the colour planes' Y for three. The caller checks
// the limits first (hwl_encoder.h): levels, value bits, sides multiples of
// 2^(levels + 1).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct HwlPictureSettings {
  int levels = 4;
  int bits[3] = {8, 8, 8};  // Y, U, V; grey uses bits[0]
  bool zeroSmall = false;   // zero the coefficients with |c| <= threshold first
  double threshold = 0;
};

struct HwlEncodedPicture {
  std::vector<uint8_t> bytes;  // the whole file
  int64_t zeroed = 0;          // coefficients set to 0 by the threshold
  bool colour = false;
};

HwlEncodedPicture EncodeHwlPicture(const uint8_t* samples, int channels, int width, int height,
                                   const HwlPictureSettings& settings, bool colour);

// Peak signal-to-noise ratio of the decoded bytes against the samples they
// were encoded from (the same samples, channels as EncodeHwlPicture took),
// in dB (peak 255); infinite when they agree exactly, NaN when the bytes do
// not decode.
double DecodedPsnr(const HwlEncodedPicture& encoded, const uint8_t* samples, int channels);

// "N bytes, X bits per pixel, PSNR Y dB", or "..., lossless" for an infinite
// PSNR: the figures both reports give.
std::string DescribeHwlCost(const HwlEncodedPicture& encoded, int width, int height, double psnr);
