// texgen: render texture program files, list them as text, compile text
// back into program files.
// Exit status: 0 done, 1 a file could not be read, parsed or written,
// 2 bad arguments.
#include <png.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "texgen/texgen.h"
#include "texgen/text.h"

namespace {

using namespace texgen;

constexpr int kFailure = 1;
constexpr int kUsage = 2;
constexpr int kDefaultSize = 256;

const char* const kHelp =
    "usage: texgen render PROGRAM OUT [--size WxH] [--raw]\n"
    "       texgen list PROGRAM [--program N]\n"
    "       texgen compile TEXT PROGRAM\n"
    "\n"
    "PROGRAM is a texture program file: 22020 bytes, five programs of up to 100\n"
    "operations; program 4 builds layer 4, the finished texture.\n"
    "render   runs the file and writes layer 4 as an RGB PNG, or with --raw as the\n"
    "         W x H little-endian 32-bit words of the render (bytes B, G, R, 0).\n"
    "         --size WxH  powers of two from 2 to 8192 (default 256x256)\n"
    "list     prints the programs as text: each under a 'program N' header, one\n"
    "         operation per line. --program N prints exactly the lines of program N.\n"
    "compile  reads that text (comments with # or //, see the example program in\n"
    "         the tests' fixtures) and writes a program file.\n";

int Usage(const std::string& message) {
  std::fprintf(stderr, "texgen: %s\n(see texgen --help)\n", message.c_str());
  return kUsage;
}

int Fail(const std::string& fileName, const std::string& message) {
  std::fprintf(stderr, "texgen: %s: %s\n", fileName.c_str(), message.c_str());
  return kFailure;
}

bool ParseInt(std::string_view text, int& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

bool ParseSize(const std::string& text, int& width, int& height) {
  const std::size_t x = text.find('x');
  if (x == std::string::npos) return false;
  return ParseInt(std::string_view(text).substr(0, x), width) &&
         ParseInt(std::string_view(text).substr(x + 1), height);
}

bool WritePng(const std::string& fileName, const uint32_t* pixels, int width, int height) {
  std::vector<uint8_t> rgb(std::size_t(width) * height * 3);
  for (std::size_t k = 0; k < std::size_t(width) * height; ++k) {
    rgb[3 * k] = uint8_t(pixels[k] >> 16);
    rgb[3 * k + 1] = uint8_t(pixels[k] >> 8);
    rgb[3 * k + 2] = uint8_t(pixels[k]);
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(width);
  image.height = png_uint_32(height);
  image.format = PNG_FORMAT_RGB;
  return png_image_write_to_file(&image, fileName.c_str(), 0, rgb.data(), width * 3, nullptr) != 0;
}

bool WriteRaw(const std::string& fileName, const uint32_t* pixels, int width, int height) {
  std::vector<uint8_t> bytes(std::size_t(width) * height * 4);
  for (std::size_t k = 0; k < std::size_t(width) * height; ++k) {
    for (int b = 0; b < 4; ++b) bytes[4 * k + b] = uint8_t(pixels[k] >> (8 * b));
  }
  std::ofstream file(fileName, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  file.close();
  return bool(file);
}

int Render(const std::vector<std::string>& args) {
  std::vector<std::string> names;
  int width = kDefaultSize, height = kDefaultSize;
  bool raw = false;
  for (std::size_t n = 0; n < args.size(); ++n) {
    if (args[n] == "--raw") {
      raw = true;
    } else if (args[n] == "--size") {
      if (n + 1 == args.size()) return Usage("--size needs WxH");
      if (!ParseSize(args[++n], width, height)) return Usage("--size takes WxH, e.g. 256x256");
    } else if (args[n].starts_with("--")) {
      return Usage("unknown option " + args[n]);
    } else {
      names.push_back(args[n]);
    }
  }
  if (names.size() != 2) return Usage("render takes PROGRAM and OUT");
  uint32_t* pixels = nullptr;
  const FileResult result = renderTextureFile(pixels, names[0], width, height, true);
  if (result == FileResult::BadSize) return Usage(fileResultText(result));
  if (result != FileResult::Ok) return Fail(names[0], fileResultText(result));
  const std::unique_ptr<uint32_t[]> owned(pixels);
  const bool written =
      raw ? WriteRaw(names[1], pixels, width, height) : WritePng(names[1], pixels, width, height);
  return written ? 0 : Fail(names[1], "cannot write the file");
}

int List(const std::vector<std::string>& args) {
  std::vector<std::string> names;
  int program = -1;
  for (std::size_t n = 0; n < args.size(); ++n) {
    if (args[n] == "--program") {
      if (n + 1 == args.size() || !ParseInt(args[n + 1], program) || program < 0 ||
          program >= ProgramCount) {
        return Usage("--program takes a number from 0 to 4");
      }
      ++n;
    } else if (args[n].starts_with("--")) {
      return Usage("unknown option " + args[n]);
    } else {
      names.push_back(args[n]);
    }
  }
  if (names.size() != 1) return Usage("list takes one PROGRAM");
  auto programs = std::make_unique<ProgramSet>();
  const FileResult result = readProgramFile(names[0], *programs);
  if (result != FileResult::Ok) return Fail(names[0], fileResultText(result));
  const std::string text =
      program >= 0 ? listProgram((*programs)[program]) : listPrograms(*programs);
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}

int Compile(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    if (arg.starts_with("--")) return Usage("unknown option " + arg);
  }
  if (args.size() != 2) return Usage("compile takes TEXT and PROGRAM");
  std::ifstream file(args[0], std::ios::binary);
  if (!file) return Fail(args[0], "cannot open the file");
  std::stringstream text;
  text << file.rdbuf();
  auto programs = std::make_unique<ProgramSet>();
  std::string error;
  if (!compilePrograms(text.str(), *programs, error)) return Fail(args[0], error);
  const FileResult result = writeProgramFile(args[1], *programs);
  return result == FileResult::Ok ? 0 : Fail(args[1], fileResultText(result));
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return Usage("missing command");
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    std::fputs(kHelp, stdout);
    return 0;
  }
  const std::string command = args[0];
  args.erase(args.begin());
  if (command == "render") return Render(args);
  if (command == "list") return List(args);
  if (command == "compile") return Compile(args);
  return Usage("unknown command " + command);
}
