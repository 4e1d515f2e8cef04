/*
 * Builds the folder of inputs that the tool tests read, once per process and only when first asked
 * for. Fixtures() keeps the folder in a function-local static that Make() fills on first use.
 * Make() writes the small files directly and produces p.tex, c64.hwl and alpha.png by running
 * texgen, hwl and convert. If any of those commands fails it throws, and the language then retries
 * the static's initialisation on the next call.
 */
#include "tests/tools/commands/fixtures.h"

#include <stdexcept>
#include <string>

#include "tests/tools/commands/shell.h"

namespace fs = std::filesystem;

namespace {

// Each pixel is x*4, y*4 and (x^y)*4. For 64 x 64 the largest value is 63*4 = 252, so every
// channel fits in one byte.
std::string ColourPpm(int width, int height) {
  std::string ppm = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      ppm += {static_cast<char>(x * 4), static_cast<char>(y * 4), static_cast<char>((x ^ y) * 4)};
  return ppm;
}

fs::path Make() {
  const fs::path folder = ScratchFolder("fixtures");
  WriteFile(folder / "c64.ppm", ColourPpm(64, 64));
  WriteFile(folder / "odd.ppm", ColourPpm(48, 40));
  // The explicit length 19 keeps the NUL samples: 11 header bytes plus 8.
  WriteFile(folder / "g15.pgm", std::string("P5\n4 2\n15\n\x00\x05\x0a\x0f\x0f\x0a\x05\x00", 19));
  // The header promises 200000 x 200000 pixels but only three bytes follow, so the size check must
  // come before any reading of pixels.
  WriteFile(folder / "huge.ppm", "P6\n200000 200000\n255\nabc");
  WriteFile(folder / "notes.txt", "hello\n");
  WriteFile(folder / "bad.card", "frobnicate 1\n");
  WriteFile(folder / "short.score", "tempo 120\nlength 200\n");
  WriteFile(folder / "long.score", "tempo 120\nlength 2000000000\n");
  const ShellRun made = RunShell("texgen compile '" QUILLHAVEN_SOURCE_DIR
                                 "/tests/texgen/fixtures/example.txt' p.tex && "
                                 "hwl encode -q c64.ppm c64.hwl && "
                                 "convert -size 32x32 'xc:rgba(200,100,50,0.5)' PNG32:alpha.png",
                                 folder);
  // Throwing means every test that uses the fixtures fails, with the tool's error in the message.
  if (made.status != 0) throw std::runtime_error("fixtures: " + made.err);
  return folder;
}

}  // namespace

const fs::path& Fixtures() {
  // Initialised on the first call only; all later calls get the same folder.
  static const fs::path folder = Make();
  return folder;
}
