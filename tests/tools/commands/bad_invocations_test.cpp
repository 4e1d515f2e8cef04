// What each tool says to a command line it cannot carry out: the status, a
// message that names the problem, and nothing created or changed in the
// folder it ran in.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/tools/commands/fixtures.h"
#include "tests/tools/commands/shell.h"

namespace {

// One refused command line: the words run from the fixtures folder, the exit status expected, and
// a piece that standard error must contain.
struct Invocation {
  std::string command;
  // 2 marks a usage error and 1 a failure of the work itself. The test requires the help hint to
  // appear exactly when this is 2.
  int status;
  std::string message;  // part of standard error
};

// googletest calls this to name a failing row. Printing only the command keeps that name short and
// readable.
void PrintTo(const Invocation& c, std::ostream* os) {
  *os << c.command;
}

// Holds no state of its own: every row runs against the same shared fixtures folder.
class Refused : public testing::TestWithParam<Invocation> {};

// Each row is checked four ways: its status, its message, the hint line that only usage errors
// print, and an unchanged folder.
TEST_P(Refused, WithItsStatusAndMessageAndNothingLeft) {
  // The snapshot covers every regular file below the folder, with its bytes. Only regular files
  // count, so the empty folder that "mkdir -p d.hwl" leaves behind goes unseen. The w.mp3 row
  // deletes its own output for the same reason.
  const auto before = Snapshot(Fixtures());
  const ShellRun run = RunShell(GetParam().command, Fixtures());
  EXPECT_EQ(run.status, GetParam().status) << run.err;
  // Only a substring is compared, so some rows pin just a prefix, such as "--levels two:
  // expected".
  EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
  // The tool is the first word: "hwl encode c64.ppm o.hwl" gives "hwl". For a bare "hwl", find
  // returns npos, and substr(0, npos) keeps the whole command.
  const std::string tool = GetParam().command.substr(0, GetParam().command.find(' '));
  // In shell rows such as "head -c ... | texgen ..." the first word is not a tool, but their
  // status is 1, so the test only checks that no hint appears.
  const bool usage = GetParam().status == 2;
  // Requires the hint both ways: every status-2 row must print "Try 'TOOL --help' ..." and no
  // status-1 row may print it.
  EXPECT_EQ(run.err.find("Try '" + tool + " --help' for more information.") != std::string::npos,
            usage)
      << run.err;
  // The folder must be byte for byte as it was: a refused "hwl encode c64.ppm o.png" must not
  // leave o.png behind, even as an empty file.
  EXPECT_EQ(Snapshot(Fixtures()), before);
}

// Malformed words exit with 2, for example --levels 17 outside 0..16 or --bits 8,8 with two
// values. Problems found in the files themselves exit with 1: a missing file, an unknown format, a
// size over the pixel limit, or an output path that names the input.
INSTANTIATE_TEST_SUITE_P(
    Hwl, Refused,
    testing::Values(
        Invocation{"hwl", 2, "hwl: missing command: encode, decode or info"},
        Invocation{"hwl frobnicate", 2, "unknown command frobnicate"},
        Invocation{"hwl encode c64.ppm", 2, "encode takes IN and OUT.hwl"},
        Invocation{"hwl encode c64.ppm o.hwl --levels 17", 2,
                   "--levels 17: expected a whole number from 0 to 16"},
        Invocation{"hwl encode c64.ppm o.hwl --levels=two", 2, "--levels two: expected"},
        Invocation{"hwl encode c64.ppm o.hwl --bits 8,8", 2, "--bits 8,8: expected Y or Y,U,V"},
        Invocation{"hwl encode c64.ppm o.hwl --bits 9", 2,
                   "--bits 9: expected a whole number from 1 to 8"},
        Invocation{"hwl encode c64.ppm o.hwl --threshold -1", 2,
                   "--threshold -1: expected a number of at least 0"},
        Invocation{"hwl encode c64.ppm o.hwl -x", 2, "unknown option -x"},
        Invocation{"hwl encode c64.ppm o.png", 2, "o.png: unknown extension .png (use .hwl)"},
        Invocation{"hwl encode missing.ppm o.hwl", 1, "hwl: missing.ppm: file not found"},
        Invocation{"hwl encode notes.txt o.hwl", 1,
                   "notes.txt: not a PNG, binary PPM (P6) or binary PGM (P5) file"},
        Invocation{"hwl encode huge.ppm o.hwl", 1,
                   "huge.ppm: picture too large: 200000x200000 (at most 67108864 pixels)"},
        Invocation{"hwl encode odd.ppm o.hwl", 1,
                   "odd.ppm: 48x40 cannot be encoded with 4 levels: width and height must be "
                   "multiples of 32; --levels 0 to 2 fit"},
        Invocation{"hwl encode c64.hwl c64.hwl", 1, "c64.hwl: is the input file too"},
        Invocation{"hwl decode c64.hwl c64.hwl --raw", 1, "c64.hwl: is the input file too"},
        Invocation{"hwl decode c64.ppm o.png", 1, "c64.ppm: not an HWL file"},
        Invocation{"hwl decode c64.hwl o.jpg", 2, "o.jpg: unknown extension .jpg"},
        Invocation{"hwl decode c64.hwl o.pgm", 2, "a colour picture cannot be written as PGM"},
        Invocation{"hwl info", 2, "info takes one or more IN.hwl"},
        Invocation{"hwl info notes.txt", 1, "notes.txt: file ends inside the header"},
        Invocation{"hwl info c64.ppm", 1, "c64.ppm: not an HWL file"}));

// Texgen rows: --size 300x300 parses as WxH but is refused because 300 is not a power of two,
// while --size 256 is refused earlier for having no x.
INSTANTIATE_TEST_SUITE_P(
    Texgen, Refused,
    testing::Values(
        Invocation{"texgen", 2, "missing command: render, list, compile or ops"},
        Invocation{"texgen render p.tex", 2, "render takes PROGRAM and OUT"},
        Invocation{"texgen render p.tex o.png --size 300x300", 2,
                   "the size must be a power of two from 2 to 8192 on each side"},
        Invocation{"texgen render p.tex o.png --size 256", 2, "--size 256: expected WxH"},
        Invocation{"texgen render p.tex o.jpg", 2, "o.jpg: unknown extension .jpg"},
        Invocation{"texgen render p.tex o.pgm", 2, "a colour picture cannot be written as PGM"},
        Invocation{"texgen render p.tex o.png --bogus", 2, "unknown option --bogus"},
        Invocation{"texgen render missing.tex o.png", 1, "missing.tex: file not found"},
        Invocation{"texgen render notes.txt o.png", 1,
                   "notes.txt: the file is shorter than 22020 bytes"},
        Invocation{"texgen list p.tex --program 5", 2,
                   "--program 5: expected a whole number from 0 to 4"},
        Invocation{"texgen compile notes.txt o.tex", 1, "notes.txt: line 1:"},
        Invocation{"texgen compile p.tex p.tex", 1, "p.tex: is the input file too"},
        Invocation{"texgen ops noSuchOperation", 2, "no operation named noSuchOperation"}));

// Cards rows: the bare tool with no operands gives the operand message. An unknown extension is a
// usage error, but an unknown card line is a failure of the work.
INSTANTIATE_TEST_SUITE_P(
    Cards, Refused,
    testing::Values(
        Invocation{"cards", 2, "cards takes CARD and OUT"},
        Invocation{"cards bad.card o.jpg", 2, "o.jpg: unknown extension .jpg (use .png or .ppm)"},
        Invocation{"cards missing.card o.ppm", 1, "missing.card: file not found"},
        Invocation{"cards bad.card o.ppm", 1, "bad.card: line 1: cannot use \"frobnicate 1\""},
        Invocation{"cards c64.ppm c64.ppm", 1, "c64.ppm: is the input file too"}));

// Synth rows: long.score asks for 2000000000 ms against a stated limit of 600000 ms and is refused
// with status 1, not 2.
INSTANTIATE_TEST_SUITE_P(
    Synth, Refused,
    testing::Values(Invocation{"synth short.score", 2, "synth takes SCORE and OUT.wav"},
                    Invocation{"synth short.score o.mp3", 2,
                               "o.mp3: unknown extension .mp3 (use .wav)"},
                    Invocation{"synth missing.score o.wav", 1, "missing.score: file not found"},
                    Invocation{"synth long.score o.wav", 1,
                               "long.score: line 2: length 2000000000 ms is too long (at most "
                               "600000 ms)"},
                    Invocation{"synth notes.txt o.wav", 1, "notes.txt: line 1: cannot read"}));

// An option given with no file and two files given at once both get the same operand-count message
// as no words at all.
INSTANTIATE_TEST_SUITE_P(
    Soundcheck, Refused,
    testing::Values(Invocation{"soundcheck", 2, "soundcheck takes one MUSIC.mp3"},
                    Invocation{"soundcheck --require", 2, "soundcheck takes one MUSIC.mp3"},
                    Invocation{"soundcheck a.mp3 b.mp3", 2, "soundcheck takes one MUSIC.mp3"},
                    Invocation{"soundcheck missing.mp3", 1, "missing.mp3: file not found"},
                    Invocation{"soundcheck notes.txt", 1, "notes.txt: not an MP3 file"}));

// Faults around the command: standard output full or closed, inputs that
// never end or are no file, outputs with no place to go, work without end.
INSTANTIATE_TEST_SUITE_P(
    Faults, Refused,
    testing::Values(
        Invocation{"texgen ops >/dev/full", 1, "texgen: standard output: No space left on device"},
        Invocation{"texgen ops >&-", 1, "texgen: standard output: closed"},
        Invocation{"texgen ops --help >/dev/full", 1, "texgen: standard output: No space left"},
        Invocation{"texgen list p.tex >/dev/full", 1, "texgen: standard output: No space left"},
        Invocation{"texgen list p.tex >&-", 1, "texgen: standard output: closed"},
        Invocation{"hwl info c64.hwl >/dev/full", 1, "hwl: standard output: No space left"},
        Invocation{"hwl info c64.hwl >&-", 1, "hwl: standard output: closed"},
        Invocation{"hwl info /dev/zero", 1, "hwl: /dev/zero: not an HWL file"},
        Invocation{"hwl decode /dev/zero o.png", 1, "hwl: /dev/zero: not an HWL file"},
        Invocation{"hwl info .", 1, "hwl: .: is a folder, not a file"},
        Invocation{"hwl encode . o.hwl", 1, "hwl: .: is a folder, not a file"},
        Invocation{"hwl encode c64.ppm no/o.hwl", 1, "hwl: no/o.hwl: no folder no"},
        Invocation{"hwl encode c64.ppm c64.ppm/o.hwl", 1,
                   "hwl: c64.ppm/o.hwl: a part of the path is a file, not a folder"},
        Invocation{"mkdir -p d.hwl && hwl encode c64.ppm d.hwl", 1,
                   "hwl: d.hwl: is a folder, not a file"},
        Invocation{"hwl encode /dev/zero o.hwl", 1, "hwl: /dev/zero: not a PNG, binary PPM"},
        Invocation{"head -c 17000000 /dev/zero | texgen compile - o.tex", 1,
                   "texgen: -: larger than 16777216 bytes, more than a program text holds"},
        Invocation{"printf 'program 0\ncolorLayer(0, 16777217, 0, 0)\n' | texgen compile - o.tex",
                   1,
                   "texgen: -: line 2: argument 2 of colorLayer cannot be 16777217: a slot is a "
                   "single and would hold 16777216"},
        Invocation{"printf 'program 1\nsubPlasma(0, 2147483647, 0, 0, false)' | texgen compile - "
                   "o.tex",
                   1,
                   "line 2: argument 2 of subPlasma is out of range: a slot holds whole numbers "
                   "from -2147483648 to 2147483520"},
        Invocation{"printf 'tempo 1e300\nlength 1000\n' | synth - o.wav", 1,
                   "synth: -: line 1: tempo 1e+300 is outside 1 to 1000 beats per minute"},
        Invocation{"printf 'length 1000\noffset 1e300\n' | synth - o.wav", 1,
                   "synth: -: line 2: offset 1e+300 is outside 0 to 600000 ms"},
        Invocation{"printf 'length 1000\nhat -100000 100000 xxxxxxxxxxxxxxxx 1\n' | synth - o.wav",
                   1,
                   "synth: -: its notes take 3175200000 sample frames to render, more than "
                   "268435456"},
        Invocation{"synth /dev/zero o.wav", 1, "synth: /dev/zero: larger than 1048576 bytes"},
        Invocation{"cards /dev/zero o.png", 1, "cards: /dev/zero: larger than 1048576 bytes"},
        Invocation{"printf 'size 8 8\nsquash 1e300\n' | cards - o.png", 1,
                   "cards: -: line 2: cannot use \"squash 1e300\""},
        Invocation{"soundcheck '" QUILLHAVEN_SOURCE_DIR "/data/raredaz.mp3' >/dev/full", 1,
                   "soundcheck: standard output: No space left on device"},
        Invocation{"soundcheck /dev/zero", 1, "soundcheck: /dev/zero: larger than 67108864 bytes"},
        Invocation{"synth short.score - >w.mp3; soundcheck w.mp3; s=$?; rm w.mp3; exit $s", 1,
                   "soundcheck: w.mp3: a WAV file, not MP3 (soundcheck reads MP3 only)"}));

// A word of any length is quoted cut short: one message stays one line.
INSTANTIATE_TEST_SUITE_P(
    LongWords, Refused,
    testing::Values(
        Invocation{"hwl encode c64.ppm o.hwl --levels " + std::string(5000, '9'), 2,
                   "hwl: --levels " + std::string(48, '9') + "...: expected a whole number"},
        Invocation{"texgen " + std::string(5000, 'x'), 2,
                   "texgen: unknown command " + std::string(48, 'x') +
                       "... (render, list, compile or ops)\n"},
        Invocation{"cards --" + std::string(5000, 'y'), 2,
                   "cards: unknown option --" + std::string(46, 'y') + "...\n"},
        Invocation{"texgen ops " + std::string(5000, 'z'), 2,
                   "texgen: no operation named " + std::string(48, 'z') + "... (texgen ops"}));

// The surface every tool shares: help and version anywhere, one hint line.
struct Surface {
  // Also the first word of every command the test builds, and the name expected in the usage,
  // version and error lines.
  std::string tool;
  // For example "--fixed" for quillhaven-capture: the unknown-option check appends --bogus after
  // these words, so they must parse cleanly up to that point.
  std::string words;  // a valid start of a command line, for -h in its middle
};

// Names a failing case by its tool alone, since each tool has only one row.
void PrintTo(const Surface& c, std::ostream* os) {
  *os << c.tool;
}

class SharedSurface : public testing::TestWithParam<Surface> {};

// Checks each tool for three spellings of help, for the version line, and for the exact two-line
// reply to an unknown option.
TEST_P(SharedSurface, HelpVersionAndHint) {
  const std::string& tool = GetParam().tool;
  // The third spelling puts -h after a complete command, e.g. "hwl encode c64.ppm o.hwl -h". The
  // tool must still print help, exit 0 and leave standard error empty rather than do the work.
  for (const std::string& help :
       {std::string(" -h"), std::string(" --help"), " " + GetParam().words + " -h"}) {
    const ShellRun run = RunShell(tool + help, Fixtures());
    EXPECT_EQ(run.status, 0) << help;
    EXPECT_NE(run.out.find("usage: " + tool), std::string::npos) << help << run.out;
    // The exit statuses close the help, once.
    const size_t statuses = run.out.find("\nExit status: 0 done, 1 ");
    EXPECT_NE(statuses, std::string::npos) << help;
    // The first and the last "\nExit status" must be at the same place, so the help has exactly
    // one status block.
    EXPECT_EQ(statuses, run.out.rfind("\nExit status")) << help;
    // Together with the check above, this requires the status block to close the help, ending at
    // "shell).\n".
    EXPECT_TRUE(run.out.ends_with("shell).\n")) << help;
    EXPECT_EQ(run.err, "") << help;
  }
  const ShellRun version = RunShell(tool + " --version", Fixtures());
  EXPECT_EQ(version.status, 0);
  // The version macro is joined to the surrounding literals at compile time, so the whole expected
  // line is, e.g., "hwl " + QUILLHAVEN_VERSION + "\n" and nothing more.
  EXPECT_EQ(version.out, tool + " " QUILLHAVEN_VERSION "\n");

  // Appending --bogus after valid words checks that an unknown option is caught before any of the
  // command's work begins.
  const ShellRun unknown = RunShell(tool + " " + GetParam().words + " --bogus", Fixtures());
  EXPECT_EQ(unknown.status, 2);
  // Exactly two lines and nothing else: the error, then the hint that the Refused rows look for
  // whenever the status is 2.
  EXPECT_EQ(unknown.err,
            tool + ": unknown option --bogus\nTry '" + tool + " --help' for more information.\n");
}

// Six tools share this surface; quillhaven-capture has no Refused rows.
INSTANTIATE_TEST_SUITE_P(
    Tools, SharedSurface,
    testing::Values(Surface{"hwl", "encode c64.ppm o.hwl"}, Surface{"texgen", "render p.tex o.png"},
                    Surface{"cards", "bad.card o.ppm"}, Surface{"synth", "short.score o.wav"},
                    Surface{"soundcheck", "notes.txt"}, Surface{"quillhaven-capture", "--fixed"}));

}  // namespace
