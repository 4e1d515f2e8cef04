// hwl: encode pictures to HWL, decode HWL to pictures, show HWL headers.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "hwl/hwl_decoder.h"
#include "tools/common/arguments.h"
#include "tools/common/files.h"
#include "tools/common/picture.h"
#include "tools/hwl/hwl_encode.h"

namespace {

using namespace tools;

const char* const kHelp =
    "usage: hwl encode IN OUT.hwl [--levels L] [--bits Y[,U,V]] [--threshold T] [--grey] [-q]\n"
    "       hwl decode IN.hwl OUT [--raw]\n"
    "       hwl info IN.hwl...\n"
    "\n"
    "encode  IN is a PNG, binary PPM or binary PGM picture. A grey picture (or any\n"
    "        picture with --grey) becomes a one-plane image, a colour one a Y, U, V image;\n"
    "        an alpha channel is dropped with a warning. The size, the bits per pixel and\n"
    "        the PSNR of the decoded result are reported on standard error.\n"
    "        --levels L     wavelet levels, 0..16 (default 4); width and height must be\n"
    "                       multiples of 2^(L+1)\n"
    "        --bits Y,U,V   value bits per plane, 1..8 (default 8); one number sets all\n"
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
    "  --version      the version\n"
    "\n"
    "Exit status: 0 done, 1 a file could not be read, decoded or written,\n"
    "2 the command line was not understood.\n";

// [SECTION] header check

// The header of a file's bytes, checked as a decoder would, and for the
// magic and depth that a decoder skips over.
HwlHeader CheckedHeader(const std::string& name, const std::vector<uint8_t>& bytes) {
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

// [SECTION] decode

int DecodeCommand(std::span<const std::string> words) {
  static constexpr OptionSpec kOptions[] = {{"--raw", 0, false}};
  const Arguments arguments = ParseArguments(words, kOptions);
  ExpectOperands(arguments, 2, "decode takes IN.hwl and OUT");
  const std::string& in = arguments.operands[0];
  const std::string& out = arguments.operands[1];
  const bool raw = arguments.Has("--raw");
  if (!raw) CheckPictureOutput(out, false);
  RefuseSameFile(in, out);

  std::vector<uint8_t> bytes = ReadInput(in);
  HwlHeader header = CheckedHeader(in, bytes);
  HwlMemoryStream stream(std::move(bytes));
  std::unique_ptr<uint8_t[]> pixels;
  const HwlStatus status = LoadHwlImageFromStream(pixels, header, stream, true);
  if (!status.Ok()) throw ToolError(in + ": " + status.Text());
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
  WritePicture(out, picture);
  return kExitSuccess;
}

// [SECTION] info

void PrintHeader(const HwlHeader& h) {
  std::printf("Magic      %c%c%c\n", h.Magic[0], h.Magic[1], h.Magic[2]);
  std::printf("Width      %u\nHeight     %u\n", unsigned{h.Width}, unsigned{h.Height});
  std::printf("Depth      %u\nLevels     %u\n", unsigned{h.Depth}, unsigned{h.Levels});
  std::printf("CodeCount  %u %u %u\n", h.CodeCount[0], h.CodeCount[1], h.CodeCount[2]);
  std::printf("ValueCount %u %u %u\n", h.ValueCount[0], h.ValueCount[1], h.ValueCount[2]);
  std::printf("ValueBits  %u %u %u\n", unsigned{h.ValueBits[0]}, unsigned{h.ValueBits[1]},
              unsigned{h.ValueBits[2]});
}

// Every file is tried; the status is 1 when any of them failed.
int InfoCommand(std::span<const std::string> words) {
  const Arguments arguments = ParseArguments(words, {});
  if (arguments.operands.empty()) throw UsageError("info takes one or more IN.hwl");
  const bool several = arguments.operands.size() > 1;
  int status = kExitSuccess;
  for (const std::string& name : arguments.operands) {
    try {
      const HwlHeader header = CheckedHeader(name, ReadInput(name));
      if (several) std::printf("%s:\n", name.c_str());
      PrintHeader(header);
    } catch (const ToolError& error) {
      std::fflush(stdout);
      Note(error.what());
      status = kExitFailure;
    }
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
  if (command.starts_with("-")) throw UsageError("unknown option " + command);
  throw UsageError("unknown command " + command + " (encode, decode or info)");
}

}  // namespace

int main(int argc, char** argv) {
  return RunTool({"hwl", kHelp}, argc, argv, Run);
}
