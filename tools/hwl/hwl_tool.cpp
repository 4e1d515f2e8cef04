// hwl: encode pictures to HWL, decode HWL to pictures, show HWL headers.
// Exit status: 0 done, 1 the input could not be read, decoded or written,
// 2 bad arguments.
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "hwl/hwl_decoder.h"
#include "hwl/hwl_encoder.h"
#include "tools/hwl/image_files.h"

namespace {

constexpr int kFailure = 1;
constexpr int kUsage = 2;
constexpr int kDefaultLevels = 4;
constexpr int kDefaultBits = 8;

const char* const kHelp =
    "usage: hwl encode IN OUT.hwl [--levels L] [--bits Y[,U,V]] [--threshold T] [--grey]\n"
    "       hwl decode IN.hwl OUT [--raw]\n"
    "       hwl info IN.hwl\n"
    "\n"
    "encode  IN is a PNG, binary PPM or binary PGM picture. A grey picture (or any\n"
    "        picture with --grey) becomes a one-plane image, a colour one a Y, U, V image.\n"
    "        --levels L     wavelet levels, 0..16 (default 4); width and height must be\n"
    "                       multiples of 2^(L+1)\n"
    "        --bits Y,U,V   value bits per plane, 1..8 (default 8); one number sets all\n"
    "        --threshold T  zero every detail coefficient with magnitude <= T first\n"
    "        --grey         encode the picture's brightness only\n"
    "decode  OUT is PNG, PPM or PGM by its extension. --raw writes the decoder's buffer\n"
    "        as it is: W x H bytes for grey, W x H x 4 bytes blue, green, red, 0 for colour.\n"
    "info    prints the header fields.\n";

int Usage(const std::string& message) {
  std::fprintf(stderr, "hwl: %s\n(see hwl --help)\n", message.c_str());
  return kUsage;
}

int Fail(const std::string& fileName, const std::string& message) {
  std::fprintf(stderr, "hwl: %s: %s\n", fileName.c_str(), message.c_str());
  return kFailure;
}

bool ParseInt(const std::string& text, int low, int high, int& value) {
  const char* end = text.data() + text.size();
  const auto [next, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && next == end && value >= low && value <= high;
}

bool ParseBits(const std::string& text, int (&bits)[3]) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t comma; (comma = text.find(',', start)) != std::string::npos; start = comma + 1)
    parts.push_back(text.substr(start, comma - start));
  parts.push_back(text.substr(start));
  if (parts.size() != 1 && parts.size() != 3) return false;
  for (size_t c = 0; c < parts.size(); ++c)
    if (!ParseInt(parts[c], 1, kHwlMaxValueBits, bits[c])) return false;
  if (parts.size() == 1) bits[1] = bits[2] = bits[0];
  return true;
}

// [SECTION] encode

int Encode(const std::vector<std::string>& args) {
  std::vector<std::string> files;
  int levels = kDefaultLevels;
  int bits[3] = {kDefaultBits, kDefaultBits, kDefaultBits};
  double threshold = 0;
  bool zeroSmall = false, grey = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool hasValue = i + 1 < args.size();
    if (arg == "--levels") {
      if (!hasValue || !ParseInt(args[++i], 0, kHwlMaxLevels, levels))
        return Usage("--levels needs a number from 0 to 16");
    } else if (arg == "--bits") {
      if (!hasValue || !ParseBits(args[++i], bits))
        return Usage("--bits needs Y or Y,U,V with each from 1 to 8");
    } else if (arg == "--threshold") {
      char* end = nullptr;
      if (hasValue) threshold = std::strtod(args[++i].c_str(), &end);
      if (!hasValue || end == args[i].c_str() || *end != '\0' || !(threshold >= 0))
        return Usage("--threshold needs a number of at least 0");
      zeroSmall = true;
    } else if (arg == "--grey") {
      grey = true;
    } else if (arg.starts_with("--")) {
      return Usage("unknown option " + arg);
    } else {
      files.push_back(arg);
    }
  }
  if (files.size() != 2) return Usage("encode takes IN and OUT.hwl");

  ImageFile image;
  std::string error;
  if (!ReadImageFile(files[0], image, error)) return Fail(files[0], error);
  const int block = 1 << (levels + 1);
  if (image.Width % block != 0 || image.Height % block != 0 || image.Width > 65535 ||
      image.Height > 65535)
    return Fail(files[0], std::to_string(image.Width) + "x" + std::to_string(image.Height) +
                              " cannot be encoded with " + std::to_string(levels) +
                              " levels: width and height must be multiples of " +
                              std::to_string(block) + " and below 65536");

  const int width = image.Width, height = image.Height;
  const size_t count = size_t(width) * height;
  const bool colour = image.Channels == 3 && !grey;
  std::vector<double> planes[3];
  for (auto& plane : planes) plane.assign(count, 0);
  std::vector<int32_t> ints[3] = {std::vector<int32_t>(count), {}, {}};
  double tables[3][kHwlTableEntries] = {};
  int64_t zeroed = 0;
  if (colour) {
    std::vector<double> rgb[3];
    for (int c = 0; c < 3; ++c) {
      rgb[c].resize(count);
      for (size_t n = 0; n < count; ++n) rgb[c][n] = image.Samples[3 * n + c];
    }
    RgbToYuvPlanes(rgb[0].data(), rgb[1].data(), rgb[2].data(), planes[0].data(), planes[1].data(),
                   planes[2].data(), width, height, width, height, levels);
    for (int c = 0; c < 3; ++c) {
      if (zeroSmall)
        zeroed += ZeroSmallCoefficients(planes[c].data(), threshold, width, height, levels);
      if (c > 0) ints[c].resize(count);
    }
    QuantisePlanes(planes[0].data(), planes[1].data(), planes[2].data(), ints[0].data(),
                   ints[1].data(), ints[2].data(), width, height, levels, bits[0], bits[1], bits[2],
                   tables[0], tables[1], tables[2]);
  } else {
    for (size_t n = 0; n < count; ++n) {
      const uint8_t* s = &image.Samples[n * image.Channels];
      // Brightness of a colour picture, weighted as the colour planes' Y.
      planes[0][n] = image.Channels == 1
                         ? s[0]
                         : static_cast<double>(s[0] * 0.3L + s[1] * 0.59L + s[2] * 0.11L);
    }
    ForwardWavelet(planes[0].data(), planes[0].data(), width, height, width, height, levels);
    if (zeroSmall)
      zeroed = ZeroSmallCoefficients(planes[0].data(), threshold, width, height, levels);
    QuantisePlane(planes[0].data(), ints[0].data(), width, height, levels, bits[0], tables[0]);
  }
  if (!WriteHwlFile(files[1], ints[0].data(), ints[1].data(), ints[2].data(), width, height,
                    colour ? kHwlColourDepth : kHwlGreyDepth, levels, tables[0], tables[1],
                    tables[2], bits[0], bits[1], bits[2]))
    return Fail(files[1], "cannot write: " + std::string(std::strerror(errno)));
  std::printf("%s: %dx%d %s, %d levels, bits %d", files[1].c_str(), width, height,
              colour ? "colour" : "grey", levels, bits[0]);
  if (colour) std::printf(",%d,%d", bits[1], bits[2]);
  if (zeroSmall) std::printf(", %lld coefficients zeroed", static_cast<long long>(zeroed));
  std::printf("\n");
  return 0;
}

// [SECTION] decode and info

int Decode(const std::vector<std::string>& args) {
  std::vector<std::string> files;
  bool raw = false;
  for (const std::string& arg : args) {
    if (arg == "--raw")
      raw = true;
    else if (arg.starts_with("--"))
      return Usage("unknown option " + arg);
    else
      files.push_back(arg);
  }
  if (files.size() != 2) return Usage("decode takes IN.hwl and OUT");

  std::unique_ptr<uint8_t[]> pixels;
  HwlHeader header{};
  const HwlStatus status = LoadHwlImage(pixels, header, files[0], true);
  if (!status.Ok()) return Fail(files[0], status.Text());
  if (!pixels) return Fail(files[0], "depth " + std::to_string(header.Depth) + " holds no picture");
  const bool colour = header.Depth == kHwlColourDepth;
  const size_t count = size_t(header.Width) * header.Height;

  if (raw) {
    const size_t bytes = colour ? count * 4 : count;
    std::FILE* file = std::fopen(files[1].c_str(), "wb");
    if (file == nullptr) return Fail(files[1], std::strerror(errno));
    const bool written = std::fwrite(pixels.get(), 1, bytes, file) == bytes;
    if (std::fclose(file) != 0 || !written) return Fail(files[1], std::strerror(errno));
    return 0;
  }
  ImageFile image;
  image.Width = header.Width;
  image.Height = header.Height;
  image.Channels = colour ? 3 : 1;
  image.Samples.resize(count * image.Channels);
  for (size_t n = 0; n < count; ++n) {
    if (colour) {
      image.Samples[3 * n + 0] = pixels[4 * n + 2];
      image.Samples[3 * n + 1] = pixels[4 * n + 1];
      image.Samples[3 * n + 2] = pixels[4 * n + 0];
    } else {
      image.Samples[n] = pixels[n];
    }
  }
  std::string message;
  if (!WriteImageFile(files[1], image, message)) return Fail(files[1], message);
  return 0;
}

int Info(const std::vector<std::string>& args) {
  if (args.size() != 1 || args[0].starts_with("--")) return Usage("info takes IN.hwl");
  HwlHeader h{};
  const HwlStatus status = ReadHwlHeader(args[0], h);
  if (!status.Ok()) return Fail(args[0], status.Text());
  std::printf("Magic      %c%c%c\n", h.Magic[0], h.Magic[1], h.Magic[2]);
  std::printf("Width      %u\nHeight     %u\n", unsigned{h.Width}, unsigned{h.Height});
  std::printf("Depth      %u\nLevels     %u\n", unsigned{h.Depth}, unsigned{h.Levels});
  std::printf("CodeCount  %u %u %u\n", h.CodeCount[0], h.CodeCount[1], h.CodeCount[2]);
  std::printf("ValueCount %u %u %u\n", h.ValueCount[0], h.ValueCount[1], h.ValueCount[2]);
  std::printf("ValueBits  %u %u %u\n", unsigned{h.ValueBits[0]}, unsigned{h.ValueBits[1]},
              unsigned{h.ValueBits[2]});
  if (const HwlStatus check = CheckHwlHeader(h); !check.Ok()) return Fail(args[0], check.Text());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return Usage("no command");
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    std::fputs(kHelp, stdout);
    return 0;
  }
  const std::string command = args[0];
  args.erase(args.begin());
  for (const std::string& arg : args) {
    if (arg == "--help" || arg == "-h") {
      std::fputs(kHelp, stdout);
      return 0;
    }
  }
  if (command == "encode") return Encode(args);
  if (command == "decode") return Decode(args);
  if (command == "info") return Info(args);
  return Usage("unknown command " + command);
}
