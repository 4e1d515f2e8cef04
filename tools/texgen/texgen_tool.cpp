// texgen: render texture program files, list them as text, compile text back
// into program files, and list the operations.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "texgen/texgen.h"
#include "texgen/text.h"
#include "tools/common/arguments.h"
#include "tools/common/files.h"
#include "tools/common/picture.h"
#include "tools/texgen/operation_list.h"
#include "tools/texgen/render.h"

namespace {

using namespace tools;
using namespace texgen;

constexpr int kDefaultSize = 256;

// The help, with the numbers of the limits and defaults it states.
const std::string& Help() {
  const std::string most = std::to_string(MaxLayerSize);
  const std::string progress = std::to_string(kProgressSide);
  // Built on the first call only; the static string lives on, so the c_str pointer that main hands
  // to RunTool stays valid for the whole run.
  static const std::string help =
      "usage: texgen render PROGRAM OUT [--size WxH] [--raw] [-q]\n"
      "       texgen list PROGRAM [--program N]\n"
      "       texgen compile TEXT PROGRAM\n"
      "       texgen ops [NAME]\n"
      "\n"
      "PROGRAM is a texture program file: " +
      std::to_string(ProgramFileBytes) + " bytes, " + std::to_string(ProgramCount) +
      " programs of up to " + std::to_string(MaxOperations) + "\noperations; program " +
      std::to_string(OutputLayer) + " builds layer " + std::to_string(OutputLayer) +
      ", the finished texture.\n"
      "render   runs the file and writes layer " +
      std::to_string(OutputLayer) +
      " as a picture: PNG, PPM or PGM by\n"
      "         OUT's extension (PNG for '-'), or with --raw as the W x H little-endian\n"
      "         32-bit words of the render (bytes B, G, R, 0).\n"
      "         --size WxH  powers of two from 2 to " +
      most + " (default " + std::to_string(kDefaultSize) + "x" + std::to_string(kDefaultSize) +
      ")\n"
      "         -q, --quiet no progress (shown from " +
      progress + "x" + progress +
      " up)\n"
      "list     prints the programs as text: each under a 'program N' header, one\n"
      "         operation per line. --program N prints exactly the lines of program N.\n"
      "compile  reads that text and writes a program file. One operation a line, as\n"
      "         'texgen list' writes them, under 'program N' headers (N 0.." +
      std::to_string(ProgramCount - 1) +
      "); '#' or\n"
      "         '//' starts a comment. 'texgen ops' gives the operations and arguments.\n"
      "ops      lists every operation, or the one named, with its arguments.\n"
      "\n"
      "'-' as PROGRAM or TEXT reads standard input, as OUT or PROGRAM (compile)\n"
      "writes standard output. An existing output is replaced only once the new\n"
      "file is complete; it may not be the input.\n"
      "\n"
      "  -h, --help  this text\n"
      "  --version   the version\n";
  return help;
}

// Five programs of 100 lines leave room for comments far beyond any text
// written by hand.
constexpr size_t kMaxTextBytes = size_t{16} << 20;

ProgramSet ReadPrograms(const std::string& name) {
  // Bytes after the file's 22020 are never looked at.
  std::vector<uint8_t> bytes;
  InputFile(name).Read(bytes, ProgramFileBytes);
  // A shorter input is refused here because decodeProgramFile takes a span of exactly
  // ProgramFileBytes; without this check that span would reach past the bytes read.
  if (bytes.size() < ProgramFileBytes)
    throw ToolError(name + ": " + fileResultText(FileResult::ShortFile));
  ProgramSet programs;
  decodeProgramFile(std::span<const uint8_t, ProgramFileBytes>(bytes.data(), ProgramFileBytes),
                    programs);
  return programs;
}

// Options and OUT are checked, and OUT is compared with PROGRAM, before PROGRAM is read, so a bad
// command line fails without reading input or rendering.
int RenderCommand(std::span<const std::string> words) {
  static constexpr OptionSpec kOptions[] = {
      {"--size", 0, true}, {"--raw", 0, false}, {"--quiet", 'q', false}};
  const Arguments arguments = ParseArguments(words, kOptions);
  ExpectOperands(arguments, 2, "render takes PROGRAM and OUT");
  int width = kDefaultSize, height = kDefaultSize;
  // Each --size is parsed in turn into width and height, so a later one is applied after an
  // earlier one.
  for (const ParsedOption& option : arguments.options)
    if (option.name == "--size") ParseSize(option, MaxLayerSize, width, height);
  // The size is checked only after parsing, so the 256x256 default passes, while 300x256 is
  // refused as a usage error before any file is opened.
  if (!IsPowerOfTwoSize(width, height)) throw UsageError(fileResultText(FileResult::BadSize));
  const std::string& in = arguments.operands[0];
  const std::string& out = arguments.operands[1];
  const bool raw = arguments.Has("--raw");
  // Only picture output has OUT checked as a picture target; raw words are written whatever OUT's
  // extension is.
  if (!raw) CheckPictureOutput(out, true);
  RefuseSameFile(in, out);

  const ProgramSet programs = ReadPrograms(in);
  const Picture picture = RenderPrograms(programs, width, height, !arguments.Has("--quiet"));
  if (!raw) {
    WritePicture(out, picture);
    return kExitSuccess;
  }
  // Repacks the RGB samples as little-endian 32-bit words B, G, R, 0. Pixel k's bytes sit at
  // 3k..3k+2 in the picture and at 4k..4k+3 here, and the fourth byte stays 0 from the vector's
  // zero fill. A pixel with R=10, G=20, B=30 becomes 30, 20, 10, 0.
  std::vector<uint8_t> words32(size_t(width) * height * 4);
  for (size_t k = 0; k < size_t(width) * height; ++k) {
    words32[4 * k + 0] = picture.Samples[3 * k + 2];
    words32[4 * k + 1] = picture.Samples[3 * k + 1];
    words32[4 * k + 2] = picture.Samples[3 * k + 0];
  }
  WriteOutput(out, words32);
  return kExitSuccess;
}

// Program n's lines as the full listing has them: between its header and the
// blank line that ends it.
std::string ProgramLines(const std::string& listing, int n) {
  // The header includes its newline, so looking for program 1 does not match the start of program
  // 10.
  const std::string header = "program " + std::to_string(n) + "\n";
  const size_t start = listing.find(header) + header.size();
  // The search starts at start - 1 so that an empty program yields an empty string. Its header's
  // newline and the blank line form the "\n\n" at start - 1, making end + 1 - start equal 0.
  // Otherwise the length keeps the last line's newline.
  const size_t end = listing.find("\n\n", start - 1);
  return listing.substr(start, end == std::string::npos ? std::string::npos : end + 1 - start);
}

int ListCommand(std::span<const std::string> words) {
  static constexpr OptionSpec kOptions[] = {{"--program", 0, true}};
  const Arguments arguments = ParseArguments(words, kOptions);
  ExpectOperands(arguments, 1, "list takes one PROGRAM");
  int program = -1;
  for (const ParsedOption& option : arguments.options)
    program = ParseWhole(option, 0, ProgramCount - 1);
  const std::string listing = listPrograms(ReadPrograms(arguments.operands[0]));
  const std::string text = program >= 0 ? ProgramLines(listing, program) : listing;
  // Passing the listing as a "%s" argument keeps any '%' in it from being read as a format
  // directive.
  Print("%s", text.c_str());
  return kExitSuccess;
}

int CompileCommand(std::span<const std::string> words) {
  const Arguments arguments = ParseArguments(words, {});
  ExpectOperands(arguments, 2, "compile takes TEXT and PROGRAM");
  const std::string& in = arguments.operands[0];
  const std::string& out = arguments.operands[1];
  RefuseSameFile(in, out);
  const std::vector<uint8_t> text = ReadInput(in, kMaxTextBytes, "a program text");
  auto programs = std::make_unique<ProgramSet>();
  std::string error;
  // On failure the message is prefixed with the input's name, and nothing is written to the
  // output.
  if (!compilePrograms(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()),
                       *programs, error))
    throw ToolError(in + ": " + error);
  // The encoder writes into a span of exactly ProgramFileBytes, so the buffer is sized to match
  // before encoding.
  std::vector<uint8_t> bytes(ProgramFileBytes);
  encodeProgramFile(*programs,
                    std::span<uint8_t, ProgramFileBytes>(bytes.data(), ProgramFileBytes));
  WriteOutput(out, bytes);
  return kExitSuccess;
}

int OpsCommand(std::span<const std::string> words) {
  const Arguments arguments = ParseArguments(words, {});
  // Zero operands list every operation; one names a single operation.
  if (arguments.operands.size() > 1) throw UsageError("ops takes at most one NAME");
  const std::string text =
      arguments.operands.empty() ? DescribeOperations() : DescribeOperation(arguments.operands[0]);
  Print("%s", text.c_str());
  return kExitSuccess;
}

int Run(const std::vector<std::string>& words) {
  if (words.empty()) throw UsageError("missing command: render, list, compile or ops");
  const std::string& command = words[0];
  // subspan(1) drops the command word, so each command parses only its own operands and options.
  const std::span<const std::string> rest = std::span(words).subspan(1);
  if (command == "render") return RenderCommand(rest);
  if (command == "list") return ListCommand(rest);
  if (command == "compile") return CompileCommand(rest);
  if (command == "ops") return OpsCommand(rest);
  // Any other command word is refused, with the four accepted commands named.
  RefuseCommand(command, "render, list, compile or ops");
}

}  // namespace

int main(int argc, char** argv) {
  return RunTool({"texgen", Help().c_str(), "a file could not be read, parsed or written"}, argc,
                 argv, Run);
}
