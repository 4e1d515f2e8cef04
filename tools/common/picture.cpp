/*
 * Reads and writes the tools' pictures in three formats. Reading sniffs the first bytes: PNG goes
 * to DecodePng, and P5/P6 go to DecodeNetpbm, which parses the header with HeaderReader and copies
 * the samples that follow. ReadPicture checks the signature before reading the rest, and it
 * prefixes every decoding error with the file name. Writing picks the encoder by OutputFormat only
 * after CheckPictureOutput has refused a colour picture for PGM, so EncodeNetpbm only ever widens
 * grey to colour, never the reverse.
 */
#include "tools/common/picture.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "tools/common/files.h"
#include "tools/common/png_codec.h"
#include "tools/common/tool_main.h"

namespace tools {
namespace {

// [SECTION] PPM / PGM

class HeaderReader {
 public:
  explicit HeaderReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  // One header number, after white space and # comments; then exactly one
  // white space byte before what follows.
  bool Number(int& number) {
    // A # runs to the end of its line, and the newline is then skipped as white space, so "#
    // note\n640" yields 640.
    while (at_ < bytes_.size() && (std::isspace(bytes_[at_]) || bytes_[at_] == '#')) {
      if (bytes_[at_] == '#')
        while (at_ < bytes_.size() && bytes_[at_] != '\n') ++at_;
      else
        ++at_;
    }
    if (at_ >= bytes_.size() || !std::isdigit(bytes_[at_])) return false;
    int64_t value = 0;
    for (; at_ < bytes_.size() && std::isdigit(bytes_[at_]); ++at_) {
      value = value * 10 + (bytes_[at_] - '0');
      // Stopping at 2^24 keeps value far from overflowing and makes the int cast below exact.
      if (value > 1 << 24) return false;
    }
    number = static_cast<int>(value);
    // The single white space byte after the number is consumed here, so after the last number
    // Position() points at the first sample: "P6\n2 1\n255\n" leaves it at 11.
    return at_ < bytes_.size() && std::isspace(bytes_[at_++]);
  }

  size_t Position() const { return at_; }

 private:
  std::span<const uint8_t> bytes_;
  size_t at_ = 2;  // past the magic
};

Picture DecodeNetpbm(std::span<const uint8_t> bytes) {
  Picture picture;
  HeaderReader header(bytes);
  int maxValue = 0;
  if (!header.Number(picture.Width) || !header.Number(picture.Height) || !header.Number(maxValue) ||
      picture.Width <= 0 || picture.Height <= 0)
    throw ToolError("malformed PPM/PGM header");
  if (maxValue < 1 || maxValue > 255) throw ToolError("only 8-bit PPM/PGM samples are supported");
  // Multiplied in 64 bits, because two sides of up to 2^24 each would overflow int.
  const uint64_t pixels = uint64_t(picture.Width) * uint64_t(picture.Height);
  if (pixels > kMaxPicturePixels)
    throw ToolError("picture too large: " + std::to_string(picture.Width) + "x" +
                    std::to_string(picture.Height) + " (at most " +
                    std::to_string(kMaxPicturePixels) + " pixels)");
  // IsNetpbm has already required '5' or '6', so anything other than '6' is P5 grey.
  picture.Channels = bytes[1] == '6' ? 3 : 1;
  const size_t count = pixels * picture.Channels;
  // Position() never exceeds the size, so this subtraction cannot wrap; any bytes past count are
  // ignored.
  if (bytes.size() - header.Position() < count) throw ToolError("file ends before its last sample");
  const uint8_t* samples = bytes.data() + header.Position();
  picture.Samples.assign(samples, samples + count);
  if (maxValue < 255) {
    // Samples run 0..maxValue: stretch to 0..255, rounded to nearest.
    for (uint8_t& s : picture.Samples) {
      // Samples above maxValue are clamped first. With maxValue 15, a sample of 7 becomes (1785 +
      // 7) / 15 = 119 and 15 becomes 255.
      const int value = std::min<int>(s, maxValue);
      s = static_cast<uint8_t>((value * 255 + maxValue / 2) / maxValue);
    }
  }
  return picture;
}

std::vector<uint8_t> EncodeNetpbm(const Picture& picture, int channels) {
  const std::string header = std::string("P") + (channels == 3 ? '6' : '5') + "\n" +
                             std::to_string(picture.Width) + " " + std::to_string(picture.Height) +
                             "\n255\n";
  std::vector<uint8_t> bytes(header.begin(), header.end());
  // With equal channel counts the samples are copied as they are. Otherwise only grey written to
  // PPM reaches this point, because CheckPictureOutput refuses colour into PGM, and each grey
  // sample becomes three equal ones.
  if (channels == picture.Channels) {
    bytes.insert(bytes.end(), picture.Samples.begin(), picture.Samples.end());
  } else {
    for (uint8_t sample : picture.Samples) bytes.insert(bytes.end(), {sample, sample, sample});
  }
  return bytes;
}

std::string OutputFormat(const std::string& name) {
  // A standard stream has no extension to choose by, so it always gets PNG.
  return IsStandardStream(name) ? "png" : Extension(name);
}

bool IsPng(std::span<const uint8_t> bytes) {
  return bytes.size() >= 8 && std::equal(kPngSignature, kPngSignature + 8, bytes.begin());
}

bool IsNetpbm(std::span<const uint8_t> bytes) {
  return bytes.size() >= 2 && bytes[0] == 'P' && (bytes[1] == '5' || bytes[1] == '6');
}

constexpr const char* kNoPicture = "not a PNG, binary PPM (P6) or binary PGM (P5) file";

}  // namespace

Picture DecodePicture(std::span<const uint8_t> bytes) {
  if (IsPng(bytes)) return DecodePng(bytes);
  if (IsNetpbm(bytes)) return DecodeNetpbm(bytes);
  throw ToolError(kNoPicture);
}

Picture ReadPicture(const std::string& name) {
  // The largest picture taken, 16-bit samples with alpha, with room for a
  // PNG's framing of data it could not compress.
  constexpr size_t kMaxPictureBytes = kMaxPicturePixels * 8 + (size_t{1} << 24);
  // The signature first: what is no picture is not read further.
  InputFile input(name);
  std::vector<uint8_t> bytes;
  // Eight bytes are enough for both checks: IsNetpbm needs two and IsPng needs eight.
  input.Read(bytes, sizeof kPngSignature);
  if (!IsPng(bytes) && !IsNetpbm(bytes)) throw ToolError(name + ": " + kNoPicture);
  input.ReadAll(bytes, kMaxPictureBytes, "a picture");
  try {
    return DecodePicture(bytes);
  } catch (const ToolError& error) {
    // Decoding errors carry no file name, so it is added here and the user sees "NAME: reason".
    throw ToolError(name + ": " + error.what());
  }
}

void CheckPictureOutput(const std::string& name, bool colour) {
  RequireExtension(name, {"png", "ppm", "pgm"});
  if (colour && OutputFormat(name) == "pgm")
    throw UsageError(name + ": a colour picture cannot be written as PGM (use .png or .ppm)");
}

void WritePicture(const std::string& name, const Picture& picture) {
  // The check runs before any encoding, so the last branch below, PGM, only ever receives a grey
  // picture.
  CheckPictureOutput(name, picture.Channels == 3);
  const std::string format = OutputFormat(name);
  WriteOutput(name, format == "png"   ? EncodePng(picture)
                    : format == "ppm" ? EncodeNetpbm(picture, 3)
                                      : EncodeNetpbm(picture, 1));
}

}  // namespace tools
