// hwl: encode pictures to HWL, decode HWL to pictures, show HWL headers.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hwl/hwl_decoder.h"
#include "hwl/hwl_format.h"
#include "hwl/hwl_picture.h"
#include "tools/common/arguments.h"
#include "tools/common/files.h"
#include "tools/common/picture.h"
#include "tools/hwl/hwl_encode.h"

namespace {

using namespace tools;

// The help, with the numbers of the limits and defaults it states.
const std::string& Help() {
  const HwlPictureSettings defaults;
  static const std::string help =
      "usage: hwl encode IN OUT.hwl [--levels L] [--bits Y[,U,V]] [--threshold T] [--grey] [-q]\n"
      "       hwl decode IN.hwl OUT [--raw]\n"
      "       hwl info IN.hwl...\n"
      "\n"
      "encode  IN is a PNG, binary PPM or binary PGM picture. A grey picture (or any\n"
      "        picture with --grey) becomes a one-plane image, a colour one a Y, U, V image;\n"
      "        an alpha channel is dropped with a warning. The size, the bits per pixel and\n"
      "        the PSNR of the decoded result are reported on standard error.\n"
      "        --levels L     wavelet levels, 0.." +
      std::to_string(kHwlMaxLevels) + " (default " + std::to_string(defaults.levels) +
      "); width and height must be\n"
      "                       multiples of 2^(L+1)\n"
      "        --bits Y,U,V   value bits per plane, 1.." +
      std::to_string(kHwlMaxValueBits) + " (default " + std::to_string(defaults.bits[0]) +
      "); one number sets all\n"
      "        --threshold T  zero every detail coefficient with magnitude <= T first\n"
      "        --grey         encode the picture's brightness only\n"
      "        -q, --quiet    no report\n"
      "        The wavelet smooths sharp edges: drawings and text lose more than photos.\n"
      "decode  OUT is PNG, PPM or PGM by its extension. --raw writes the decoder's buffer\n"
      "        as it is: W x H bytes for grey, W x H x 4 bytes blue, green, red, 0 for colour.\n"
      "info    prints the header fields of each file.\n"
      "\n"
      "'-' as IN reads standard input, as OUT writes standard output (PNG when decoding).\n"
      "An existing OUT is replaced only once the new file is complete; OUT may not be IN.\n"
      "\n"
      "  -h, --help     this text\n"
      "  --version      the version\n";
  return help;
}

// [SECTION] header check

// The header from the first bytes of input, checked as a decoder would, and
// for the magic and depth that a decoder skips over; bytes receives them.
HwlHeader ReadCheckedHeader(const std::string& name, InputFile& input,
                            std::vector<uint8_t>& bytes) {
  input.Read(bytes, kHwlHeaderSize);
  if (bytes.size() < kHwlHeaderSize) throw ToolError(name + ": file ends inside the header");
  uint8_t first[kHwlHeaderSize];
  std::memcpy(first, bytes.data(), sizeof first);
  HwlHeader header{};
  UnpackHwlHeader(first, header);
  if (std::memcmp(header.Magic, "HWL", 3) != 0) throw ToolError(name + ": not an HWL file");
  if (header.Depth != kHwlGreyDepth && header.Depth != kHwlColourDepth)
    throw ToolError(name + ": depth " + std::to_string(header.Depth) +
                    " is neither 8 (grey) nor 24 (colour)");
  if (const HwlStatus check = CheckHwlHeader(header); !check.Ok())
    throw ToolError(name + ": " + check.Text());
  return header;
}

// At least as many bytes as the header's tables and streams take, from the
// counts alone: a code takes at most a byte, a value at most a byte. Bytes
// after them are never read.
uint64_t MostBodyBytes(const HwlHeader& header) {
  uint64_t bytes = uint64_t{3} * kHwlTableEntries * sizeof(double);
  for (int c = 0; c < 3; ++c) bytes += uint64_t{header.CodeCount[c]} + header.ValueCount[c];
  return bytes;
}

// [SECTION] decode

// The decoder's buffer for IN (W x H bytes for grey, W x H x 4 bytes blue,
// green, red, 0 for colour) and its header. The file's bytes are gone when
// it returns.
std::unique_ptr<uint8_t[]> DecodeFile(const std::string& in, HwlHeader& header) {
  InputFile input(in);
  std::vector<uint8_t> bytes;
  header = ReadCheckedHeader(in, input, bytes);
  input.Read(bytes, static_cast<size_t>(std::min<uint64_t>(MostBodyBytes(header), SIZE_MAX)));
  HwlMemoryStream stream(std::move(bytes));
  std::unique_ptr<uint8_t[]> pixels;
  const HwlStatus status = LoadHwlImageFromStream(pixels, header, stream, true);
  if (!status.Ok()) throw ToolError(in + ": " + status.Text());
  return pixels;
}

int DecodeCommand(std::span<const std::string> words) {
  static constexpr OptionSpec kOptions[] = {{"--raw", 0, false}};
  const Arguments arguments = ParseArguments(words, kOptions);
  ExpectOperands(arguments, 2, "decode takes IN.hwl and OUT");
  const std::string& in = arguments.operands[0];
  const std::string& out = arguments.operands[1];
  const bool raw = arguments.Has("--raw");
  if (!raw) CheckPictureOutput(out, false);
  RefuseSameFile(in, out);

  HwlHeader header{};
  std::unique_ptr<uint8_t[]> pixels = DecodeFile(in, header);
  const bool colour = header.Depth == kHwlColourDepth;
  const size_t count = size_t(header.Width) * header.Height;
  if (raw) {
    WriteOutput(out, std::span<const uint8_t>(pixels.get(), colour ? count * 4 : count));
    return kExitSuccess;
  }
  Picture picture;
  picture.Width = header.Width;
  picture.Height = header.Height;
  picture.Channels = colour ? 3 : 1;
  picture.Samples.resize(count * picture.Channels);
  for (size_t n = 0; n < count; ++n) {
    if (colour) {
      picture.Samples[3 * n + 0] = pixels[4 * n + 2];
      picture.Samples[3 * n + 1] = pixels[4 * n + 1];
      picture.Samples[3 * n + 2] = pixels[4 * n + 0];
    } else {
      picture.Samples[n] = pixels[n];
    }
  }
  pixels.reset();  // the picture's own copy is all the writing needs
  WritePicture(out, picture);
  return kExitSuccess;
}

// [SECTION] info

void PrintHeader(const HwlHeader& h) {
  Print("Magic      %c%c%c\n", h.Magic[0], h.Magic[1], h.Magic[2]);
  Print("Width      %u\nHeight     %u\n", unsigned{h.Width}, unsigned{h.Height});
  Print("Depth      %u\nLevels     %u\n", unsigned{h.Depth}, unsigned{h.Levels});
  Print("CodeCount  %u %u %u\n", h.CodeCount[0], h.CodeCount[1], h.CodeCount[2]);
  Print("ValueCount %u %u %u\n", h.ValueCount[0], h.ValueCount[1], h.ValueCount[2]);
  Print("ValueBits  %u %u %u\n", unsigned{h.ValueBits[0]}, unsigned{h.ValueBits[1]},
        unsigned{h.ValueBits[2]});
}

// The checked header of a file, or nothing once the reason is said.
std::optional<HwlHeader> HeaderOf(const std::string& name) {
  try {
    InputFile input(name);
    std::vector<uint8_t> bytes;
    return ReadCheckedHeader(name, input, bytes);
  } catch (const ToolError& error) {
    std::fflush(stdout);
    Note(error.what());
    return std::nullopt;
  }
}

// Every file is tried; the status is 1 when any of them failed. A failed
// standard output stops at once.
int InfoCommand(std::span<const std::string> words) {
  const Arguments arguments = ParseArguments(words, {});
  if (arguments.operands.empty()) throw UsageError("info takes one or more IN.hwl");
  const bool several = arguments.operands.size() > 1;
  int status = kExitSuccess;
  for (const std::string& name : arguments.operands) {
    const std::optional<HwlHeader> header = HeaderOf(name);
    if (!header) {
      status = kExitFailure;
      continue;
    }
    if (several) Print("%s:\n", name.c_str());
    PrintHeader(*header);
  }
  return status;
}

int Run(const std::vector<std::string>& words) {
  if (words.empty()) throw UsageError("missing command: encode, decode or info");
  const std::string& command = words[0];
  const std::span<const std::string> rest = std::span(words).subspan(1);
  if (command == "encode") return EncodeCommand(rest);
  if (command == "decode") return DecodeCommand(rest);
  if (command == "info") return InfoCommand(rest);
  RefuseCommand(command, "encode, decode or info");
}

}  // namespace

int main(int argc, char** argv) {
  return RunTool({"hwl", Help().c_str(), "a file could not be read, decoded or written"}, argc,
                 argv, Run);
}
