#include "tools/hwl/hwl_encode.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "hwl/hwl_decoder.h"
#include "hwl/hwl_encoder.h"
#include "tools/common/files.h"
#include "tools/common/picture.h"

namespace {

using namespace tools;

constexpr int kDefaultLevels = 4;
constexpr int kDefaultBits = 8;
constexpr int kMaxSide = 65535;  // the header's 16-bit fields

constexpr OptionSpec kOptions[] = {
    {"--levels", 0, true}, {"--bits", 0, true},     {"--threshold", 0, true},
    {"--grey", 0, false},  {"--quiet", 'q', false},
};

struct EncodeSettings {
  int levels = kDefaultLevels;
  int bits[3] = {kDefaultBits, kDefaultBits, kDefaultBits};
  bool zeroSmall = false;
  double threshold = 0;
  bool grey = false;
  bool quiet = false;
};

void ParseBits(const ParsedOption& option, int (&bits)[3]) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t comma; (comma = option.value.find(',', start)) != std::string::npos;
       start = comma + 1)
    parts.push_back(option.value.substr(start, comma - start));
  parts.push_back(option.value.substr(start));
  if (parts.size() != 1 && parts.size() != 3)
    throw UsageError("--bits " + Shown(option.value) + ": expected Y or Y,U,V");
  for (size_t c = 0; c < parts.size(); ++c)
    bits[c] = ParseWhole(ParsedOption{option.name, parts[c]}, 1, kHwlMaxValueBits);
  if (parts.size() == 1) bits[1] = bits[2] = bits[0];
}

EncodeSettings ReadSettings(const Arguments& arguments) {
  EncodeSettings settings;
  for (const ParsedOption& option : arguments.options) {
    if (option.name == "--levels") settings.levels = ParseWhole(option, 0, kHwlMaxLevels);
    if (option.name == "--bits") ParseBits(option, settings.bits);
    if (option.name == "--threshold") {
      settings.threshold = ParseReal(option, 0);
      settings.zeroSmall = true;
    }
    if (option.name == "--grey") settings.grey = true;
    if (option.name == "--quiet") settings.quiet = true;
  }
  return settings;
}

// Every level from 0 up to the answer fits: the smaller power of two that
// divides width and height, less one.
int MostLevelsThatFit(int width, int height) {
  int levels = -1;
  while (levels < kHwlMaxLevels && width % (2 << (levels + 1)) == 0 &&
         height % (2 << (levels + 1)) == 0)
    ++levels;
  return levels;
}

void CheckFits(const std::string& name, const Picture& picture, int levels) {
  const int width = picture.Width, height = picture.Height;
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  if (width > kMaxSide || height > kMaxSide)
    throw ToolError(name + ": " + size + " is too large for HWL (at most 65535 a side)");
  const int block = 2 << levels;
  if (width % block == 0 && height % block == 0) return;
  const int most = MostLevelsThatFit(width, height);
  throw ToolError(name + ": " + size + " cannot be encoded with " + std::to_string(levels) +
                  " levels: width and height must be multiples of " + std::to_string(block) +
                  (most < 0 ? "; no level fits an odd side"
                            : "; --levels 0 to " + std::to_string(most) + " fit"));
}

// The planes' coefficients, quantised, written into memory.
struct Encoded {
  std::vector<uint8_t> bytes;
  int64_t zeroed = 0;
  std::vector<double> reference;  // what the decoder should give back, per sample
};

Encoded EncodePicture(const Picture& picture, const EncodeSettings& s, bool colour) {
  const int width = picture.Width, height = picture.Height, levels = s.levels;
  const size_t count = size_t(width) * height;
  Encoded result;
  std::vector<double> planes[3];
  std::vector<int32_t> ints[3];
  double tables[3][kHwlTableEntries] = {};
  const int planeCount = colour ? 3 : 1;
  for (int c = 0; c < planeCount; ++c) {
    planes[c].resize(count);
    ints[c].resize(count);
  }
  if (colour) {
    result.reference.assign(picture.Samples.begin(), picture.Samples.end());
    std::vector<double> rgb[3];
    for (int c = 0; c < 3; ++c) {
      rgb[c].resize(count);
      for (size_t n = 0; n < count; ++n) rgb[c][n] = picture.Samples[3 * n + c];
    }
    RgbToYuvPlanes(rgb[0].data(), rgb[1].data(), rgb[2].data(), planes[0].data(), planes[1].data(),
                   planes[2].data(), width, height, width, height, levels);
  } else {
    for (size_t n = 0; n < count; ++n) {
      const uint8_t* p = &picture.Samples[n * picture.Channels];
      // Brightness of a colour picture, weighted as the colour planes' Y.
      planes[0][n] = picture.Channels == 1
                         ? p[0]
                         : static_cast<double>(p[0] * 0.3L + p[1] * 0.59L + p[2] * 0.11L);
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

// Peak signal-to-noise ratio of the decoded file against the reference, in
// dB; infinite when they agree exactly.
double DecodedPsnr(const Encoded& encoded, bool colour) {
  HwlMemoryStream stream(encoded.bytes);
  std::unique_ptr<uint8_t[]> pixels;
  HwlHeader header{};
  if (LoadHwlImageFromStream(pixels, header, stream, true) != HwlError::None || !pixels)
    throw ToolError("the encoded result does not decode");
  double squares = 0;
  const size_t samples = encoded.reference.size();
  for (size_t i = 0; i < samples; ++i) {
    // Colour comes back as blue, green, red, 0 per pixel.
    const uint8_t decoded = colour ? pixels[4 * (i / 3) + 2 - i % 3] : pixels[i];
    const double difference = decoded - encoded.reference[i];
    squares += difference * difference;
  }
  return squares == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 * samples / squares);
}

}  // namespace

int EncodeCommand(std::span<const std::string> words) {
  const Arguments arguments = ParseArguments(words, kOptions);
  ExpectOperands(arguments, 2, "encode takes IN and OUT.hwl");
  const EncodeSettings settings = ReadSettings(arguments);
  const std::string& in = arguments.operands[0];
  const std::string& out = arguments.operands[1];
  RequireExtension(out, {"hwl"});
  RefuseSameFile(in, out);

  const Picture picture = ReadPicture(in);
  if (picture.DroppedAlpha) Note(in + ": warning: the alpha channel is dropped");
  CheckFits(in, picture, settings.levels);
  const bool colour = picture.Channels == 3 && !settings.grey;
  const Encoded encoded = EncodePicture(picture, settings, colour);
  WriteOutput(out, encoded.bytes);
  if (settings.quiet) return kExitSuccess;

  // The report goes to standard error, so that OUT may be standard output.
  const double pixels = double(picture.Width) * picture.Height;
  std::string report = out + ": " + std::to_string(picture.Width) + "x" +
                       std::to_string(picture.Height) + (colour ? " colour" : " grey") + ", " +
                       std::to_string(settings.levels) + " levels, bits " +
                       std::to_string(settings.bits[0]);
  char figures[128];
  if (colour) {
    // Formatted rather than concatenated: GCC 12 warns falsely on `"," + to_string(...)`.
    std::snprintf(figures, sizeof figures, ",%d,%d", settings.bits[1], settings.bits[2]);
    report += figures;
  }
  if (settings.zeroSmall) report += ", " + std::to_string(encoded.zeroed) + " coefficients zeroed";
  const double psnr = DecodedPsnr(encoded, colour);
  std::snprintf(figures, sizeof figures, ": %zu bytes, %.3f bits per pixel, ", encoded.bytes.size(),
                encoded.bytes.size() * 8 / pixels);
  report += figures;
  if (std::isinf(psnr)) {
    report += "lossless";
  } else {
    std::snprintf(figures, sizeof figures, "PSNR %.2f dB", psnr);
    report += figures;
  }
  std::fprintf(stderr, "%s\n", report.c_str());
  return kExitSuccess;
}
