/*
 * Carries out the encode command. It parses the options into EncodeSettings, reads the input
 * picture, checks its size against HWL's limits and the chosen number of levels, encodes it with
 * EncodeHwlPicture and writes the result. The output name is checked before the input is read, so
 * a bad command line fails before any work is done. Unless --quiet is given, one line on standard
 * error reports the size, the settings, the zeroed coefficients if asked for, and the cost and
 * quality that DescribeHwlCost gives from a test decode.
 */
#include "tools/hwl/hwl_encode.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "hwl/hwl_format.h"
#include "hwl/hwl_picture.h"
#include "tools/common/files.h"
#include "tools/common/picture.h"

namespace {

using namespace tools;

// CheckFits refuses larger sides before any encoding.
constexpr int kMaxSide = 65535;  // the header's 16-bit fields

constexpr OptionSpec kOptions[] = {
    {"--levels", 0, true}, {"--bits", 0, true},     {"--threshold", 0, true},
    {"--grey", 0, false},  {"--quiet", 'q', false},
};

struct EncodeSettings : HwlPictureSettings {
  bool grey = false;
  bool quiet = false;
};

// "5" sets all three values to 5, "6,4,4" sets them in order, and "6,4" fails. Each part goes
// through ParseWhole under the option's name, so a range error names --bits.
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
    // Options are applied in order, so the last value of a repeated option wins.
    if (option.name == "--levels") settings.levels = ParseWhole(option, 0, kHwlMaxLevels);
    if (option.name == "--bits") ParseBits(option, settings.bits);
    if (option.name == "--threshold") {
      // Giving a threshold also turns on zeroing of small coefficients; without --threshold,
      // zeroSmall keeps its default from HwlPictureSettings.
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
  // Starts at -1, so if 2 fails to divide a side, no level fits. Example 96x64: 2, 4, 8, 16 and 32
  // divide both sides but 64 does not divide 96, so the answer is 4; kHwlMaxLevels can end the
  // loop sooner.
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
  // L levels need sides that are multiples of 2^(L+1): 0 levels need 2 and 3 levels need 16.
  // Example: 100x60 fails with 3 levels, and the message offers --levels 0 to 1.
  const int block = 2 << levels;
  if (width % block == 0 && height % block == 0) return;
  const int most = MostLevelsThatFit(width, height);
  throw ToolError(name + ": " + size + " cannot be encoded with " + std::to_string(levels) +
                  " levels: width and height must be multiples of " + std::to_string(block) +
                  (most < 0 ? "; no level fits an odd side"
                            : "; --levels 0 to " + std::to_string(most) + " fit"));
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
  // This is only a warning: encoding goes on with the colour or grey samples that were kept.
  if (picture.DroppedAlpha) Note(in + ": warning: the alpha channel is dropped");
  CheckFits(in, picture, settings.levels);
  // A grey input always encodes as grey, and --grey turns a colour input grey.
  const bool colour = picture.Channels == 3 && !settings.grey;
  const HwlEncodedPicture encoded = EncodeHwlPicture(
      picture.Samples.data(), picture.Channels, picture.Width, picture.Height, settings, colour);
  WriteOutput(out, encoded.bytes);
  if (settings.quiet) return kExitSuccess;

  // The report goes to standard error, so that OUT may be standard output.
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
  // The encoded result is decoded again to measure its quality against the input samples. NaN
  // means that decode failed, which ends with status 1 after OUT has been written.
  const double psnr = DecodedPsnr(encoded, picture.Samples.data(), picture.Channels);
  if (std::isnan(psnr)) throw ToolError(out + ": the encoded result does not decode");
  report += ": " + DescribeHwlCost(encoded, picture.Width, picture.Height, psnr);
  std::fprintf(stderr, "%s\n", report.c_str());
  return kExitSuccess;
}
