// The tools' main paths where they go beyond one file in, one file out:
// pipes, replacing files safely, formats by extension, and what they report.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/tools/commands/fixtures.h"
#include "tests/tools/commands/shell.h"
#include "texgen/operations.h"
#include "texgen/texgen.h"

namespace {

namespace fs = std::filesystem;

// A scratch folder holding copies of the named fixtures.
fs::path WorkWith(const std::string& name, std::initializer_list<const char*> fixtures) {
  // ScratchFolder first removes any folder left under the same name and process id. That matters
  // because copy_file, by default, throws if the target file already exists.
  const fs::path folder = ScratchFolder(name);
  for (const char* file : fixtures) fs::copy_file(Fixtures() / file, folder / file);
  return folder;
}

// The piped run reports to standard error and the file run is quiet, yet the two .hwl files must
// be identical byte for byte.
TEST(Pipes, RenderIntoEncodeGivesTheSameFileAsThroughFiles) {
  const fs::path folder = WorkWith("pipe", {"p.tex"});
  // "-" means standard output as render's OUT and standard input as encode's IN.
  const ShellRun piped =
      RunShell("texgen render p.tex - --size 256x256 | hwl encode - out.hwl", folder);
  ASSERT_EQ(piped.status, 0) << piped.err;
  const ShellRun files =
      RunShell("texgen render p.tex r.png --size 256x256 && hwl encode -q r.png file.hwl", folder);
  ASSERT_EQ(files.status, 0) << files.err;
  EXPECT_EQ(ReadFile(folder / "out.hwl"), ReadFile(folder / "file.hwl"));
  // Shows that "-" was never taken as a file name by either tool.
  EXPECT_FALSE(fs::exists(folder / "-"));
}

TEST(Pipes, DecodeToStandardOutputWritesPng) {
  const fs::path folder = WorkWith("decode-pipe", {"c64.hwl"});
  const ShellRun run =
      RunShell("hwl decode c64.hwl - > out && hwl decode c64.hwl same.png", folder);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadFile(folder / "out"), ReadFile(folder / "same.png"));
  // Bytes 1 to 3 of the PNG signature read "PNG"; byte 0 is 0x89.
  EXPECT_EQ(ReadFile(folder / "out").substr(1, 3), "PNG");
}

// A write cut short by the file size limit leaves the old file as it was and
// no temporary file beside it.
TEST(SafeOutput, AFailedWriteKeepsTheOldFile) {
  const fs::path folder = WorkWith("ulimit", {"c64.ppm", "c64.hwl"});
  const std::string old = ReadFile(folder / "c64.hwl");
  // ulimit -f 1 limits the files this shell may write to a single block, so writing the new
  // c64.hwl runs into the limit partway.
  const ShellRun run = RunShell("ulimit -f 1; hwl encode -q c64.ppm c64.hwl --bits 5", folder);
  // Status 1, together with the system's "File too large" text, shows that the tool reports the
  // failed write itself instead of being ended by the file size signal.
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("hwl: c64.hwl: File too large"), std::string::npos) << run.err;
  EXPECT_EQ(ReadFile(folder / "c64.hwl"), old);
  // Only the two copied fixtures remain, so nothing temporary was left beside the old file.
  EXPECT_EQ(Snapshot(folder).size(), 2u);
}

// One row: a command, the file it must write, and the leading bytes that file must start with.
struct Written {
  std::string command;
  std::string file;
  std::string start;  // the file's first bytes
};

void PrintTo(const Written& c, std::ostream* os) {
  *os << c.command;
}

class FormatByExtension : public testing::TestWithParam<Written> {};

// The file is cut to the length of start before comparing, so only its first bytes are checked.
TEST_P(FormatByExtension, WritesWhatTheNameSays) {
  const fs::path folder = WorkWith("formats", {"p.tex", "c64.hwl", "short.score"});
  const ShellRun run = RunShell(GetParam().command, folder);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadFile(folder / GetParam().file).substr(0, GetParam().start.size()),
            GetParam().start);
}

// x.PNG still gives PNG, so the extension is matched regardless of case. The PGM row first
// re-encodes as grey, because a colour picture cannot be written as PGM.
INSTANTIATE_TEST_SUITE_P(
    Table, FormatByExtension,
    testing::Values(Written{"texgen render p.tex x.ppm --size 8x8", "x.ppm", "P6\n8 8\n255\n"},
                    Written{"texgen render p.tex x.PNG --size 8x8", "x.PNG", "\x89PNG"},
                    Written{"hwl decode c64.hwl x.ppm", "x.ppm", "P6\n64 64\n255\n"},
                    Written{"hwl decode c64.hwl c.png && hwl encode -q --grey c.png g.hwl && "
                            "hwl decode g.hwl x.pgm",
                            "x.pgm", "P5\n64 64\n255\n"},
                    Written{"synth short.score x.wav", "x.wav", "RIFF"}));

// maxval 15 samples 0, 5, 10, 15 come back stretched to 0..255 (lossless at
// level 0).
TEST(Pictures, SmallMaxvalIsScaled) {
  // g15.pgm holds the samples 0,5,10,15,15,10,5,0 with maxval 15.
  const fs::path folder = WorkWith("maxval", {"g15.pgm"});
  const ShellRun run =
      RunShell("hwl encode -q g15.pgm g.hwl --levels 0 && hwl decode g.hwl g.pgm", folder);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadFile(folder / "g.pgm"),
            std::string("P5\n4 2\n255\n\x00\x55\xaa\xff\xff\xaa\x55\x00", 19));
}

TEST(HwlEncode, ReportsCostAndQualityUnlessQuiet) {
  const fs::path folder = WorkWith("report", {"c64.ppm", "alpha.png"});
  // Without -q the report goes to standard error, and standard output stays empty.
  const ShellRun report = RunShell("hwl encode c64.ppm a.hwl --bits 4", folder);
  ASSERT_EQ(report.status, 0) << report.err;
  EXPECT_EQ(report.out, "");
  EXPECT_NE(report.err.find("a.hwl: 64x64 colour, 4 levels, bits 4,4,4: "), std::string::npos)
      << report.err;
  EXPECT_NE(report.err.find(" bits per pixel, PSNR "), std::string::npos) << report.err;
  // -q removes the report entirely.
  EXPECT_EQ(RunShell("hwl encode -q c64.ppm b.hwl --bits 4", folder).err, "");

  // Uses the long spelling --quiet: the alpha warning is still printed, so quiet removes the
  // report but not warnings.
  const ShellRun alpha = RunShell("hwl encode --quiet alpha.png c.hwl", folder);
  EXPECT_EQ(alpha.status, 0);
  EXPECT_EQ(alpha.err, "hwl: alpha.png: warning: the alpha channel is dropped\n");
}

TEST(HwlInfo, TakesSeveralFilesAndFailsForTheBadOnes) {
  // The bad file sits between two good ones; the run fails with 1 but still reports both good
  // files.
  const ShellRun run = RunShell("hwl info c64.hwl notes.txt c64.hwl", Fixtures());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "hwl: notes.txt: file ends inside the header\n");
  // These are the header values of the encoding that fixtures.cpp makes with default options:
  // 64x64, depth 24, 4 levels.
  const std::string fields =
      "Magic      HWL\nWidth      64\nHeight     64\nDepth      24\nLevels     4\n";
  // The first block starts the output at 0. The search from the end finds a second, identical
  // block elsewhere, so both good files were listed.
  EXPECT_EQ(run.out.find("c64.hwl:\n" + fields), 0u) << run.out;
  EXPECT_NE(run.out.rfind("c64.hwl:\n" + fields), 0u) << run.out;
}

// --program N prints the lines the full listing prints under "program N",
// an entry without an operation included.
TEST(TexgenList, OneProgramIsTheFullListingsLines) {
  const fs::path folder = ScratchFolder("list");
  // Programs 1 and 3 have lines and the others have none. Program 1 includes noOperation(9), which
  // the listing must keep.
  WriteFile(folder / "t.txt",
            "program 1\nnoOperation(9);\nblurLayer(1,1);\nprogram 3\ninvertLayer(3,3);\n");
  ASSERT_EQ(RunShell("texgen compile t.txt t.tex", folder).status, 0);
  const std::string full = RunShell("texgen list t.tex", folder).out;
  for (int n = 0; n < texgen::ProgramCount; ++n) {
    // Uses the --program=N spelling, while the checks further down use separate words.
    const ShellRun one = RunShell("texgen list t.tex --program=" + std::to_string(n), folder);
    ASSERT_EQ(one.status, 0) << one.err;
    const std::string header = "program " + std::to_string(n) + "\n";
    // Empty programs print "", so finding the header plus that output requires the full listing to
    // print a header for every program index, even an empty one.
    EXPECT_NE(full.find(header + one.out), std::string::npos) << n << ": " << one.out;
  }
  EXPECT_EQ(RunShell("texgen list t.tex --program 1", folder).out,
            "noOperation(9);\nblurLayer(1,1);\n");
  EXPECT_EQ(RunShell("texgen list t.tex --program 0", folder).out, "");
}

// The tool runs the programs itself (to show progress); the pixels are
// those of the library's own render.
TEST(TexgenRender, RawWordsAreTheLibrarysRender) {
  // --raw writes pixel words to standard output instead of an encoded picture.
  const ShellRun run = RunShell("texgen render p.tex - --raw --size 64x32", Fixtures());
  ASSERT_EQ(run.status, 0) << run.err;
  uint32_t* pixels = nullptr;
  ASSERT_EQ(texgen::renderTextureFile(pixels, (Fixtures() / "p.tex").string(), 64, 32, true),
            texgen::FileResult::Ok);
  // The buffer that renderTextureFile filled is handed to unique_ptr<uint32_t[]>, which releases
  // it with delete[] even when a later ASSERT returns early.
  const std::unique_ptr<uint32_t[]> owned(pixels);
  // 64 x 32 pixels at 4 bytes each: 8192 bytes.
  ASSERT_EQ(run.out.size(), 64u * 32 * 4);
  // The comparison is bytewise, so the raw words must lie in the same byte order as the library's
  // words in memory.
  EXPECT_EQ(std::memcmp(run.out.data(), pixels, run.out.size()), 0);
}

TEST(TexgenOps, ListsEveryOperationOfTheTable) {
  const ShellRun all = RunShell("texgen ops", Fixtures());
  ASSERT_EQ(all.status, 0);
  // Every descriptor's "name  (opcode N)" heading must appear in the full list, and asking for
  // that one name must print the heading first.
  for (const texgen::OperationDescriptor& d : texgen::operationDescriptors()) {
    const std::string head = std::string(d.name) + "  (opcode " + std::to_string(d.opcode) + ")\n";
    EXPECT_NE(all.out.find(head), std::string::npos) << d.name;
    EXPECT_EQ(RunShell(std::string("texgen ops ") + d.name, Fixtures()).out.find(head), 0u);
  }
}

// Every bound of a whole number that ops states is taken by compile and
// comes back from the file as it was written; just past 2^24 it is not.
TEST(TexgenOps, StatesTheWholeNumbersASlotGivesBack) {
  const ShellRun ops = RunShell("texgen ops colorLayer", Fixtures());
  ASSERT_EQ(ops.status, 0);
  // Finds the description of colorLayer's red argument and keeps that one line.
  const size_t red = ops.out.find("  red (slot 1): ");
  ASSERT_NE(red, std::string::npos) << ops.out;
  const std::string line = ops.out.substr(red, ops.out.find('\n', red) - red);
  std::vector<std::string> bounds;
  // Around each ".." the run of digits and '-' on either side forms a pair of bounds: "0..255"
  // gives "0" and "255". At the start of the line, find_last_not_of returns npos, and +1 wraps it
  // to 0.
  for (size_t dots = line.find(".."); dots != std::string::npos; dots = line.find("..", dots + 2)) {
    const size_t start = line.find_last_not_of("-0123456789", dots - 1) + 1;
    const size_t end = line.find_first_not_of("-0123456789", dots + 2);
    bounds.push_back(line.substr(start, dots - start));
    bounds.push_back(line.substr(dots + 2, end - dots - 2));
  }
  ASSERT_FALSE(bounds.empty()) << line;
  const fs::path folder = ScratchFolder("ops-range");
  for (const std::string& value : bounds) {
    // Puts each bound in as the second argument of colorLayer in program 4, then checks that
    // listing prints the same text back.
    WriteFile(folder / "t.txt", "program 4\ncolorLayer(4," + value + ",0,0);\n");
    const ShellRun run = RunShell("texgen compile t.txt t.tex && texgen list t.tex", folder);
    EXPECT_EQ(run.status, 0) << value << run.err;
    EXPECT_NE(run.out.find("colorLayer(4," + value + ",0,0);"), std::string::npos)
        << value << run.out;
  }
  // 16777217 is 2^24 + 1, the first whole number past the bounds that the slot can no longer give
  // back exactly, so compile must refuse it with status 1.
  WriteFile(folder / "t.txt", "program 4\ncolorLayer(4,16777217,0,0);\n");
  EXPECT_EQ(RunShell("texgen compile t.txt t.tex", folder).status, 1);
}

}  // namespace
