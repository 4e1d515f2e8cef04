// Text of single operations, the descriptor table, and the program text round trip.
#include "texgen/text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>

#include "tests/support/texgen_fixture.h"
#include "texgen/operations.h"

namespace texgen {
namespace {

TEST(OperationText, Lines) {
  // For mandelBrot, slots 1 and 2 are the left edges and slots 3 and 4 the right edges, and each
  // axis prints as left then width. For the first mandelBrot case, -2 and 1 print as -2,3, and
  // -1.5 and 1.5 print as -1.5,3. For the second case, 0.1f and 0.2f give a width of 0.1f. The
  // last argument always prints 16. checkerBoardLayer prints nine of its ten slots, because only
  // slots named by the descriptor are printed.
  const struct {
    int32_t opcode;
    OpParams params;
    const char* text;
  } cases[] = {
      {0, Slots({0, 8, 1234.9f, 256, 1}), "subPlasma(0,8,1234,256,true);"},
      {0, Slots({0, 8, 1234.9f, 256, 0.5f}), "subPlasma(0,8,1234,256,false);"},
      {10, Slots({0, 1, 2, 0.5f, 0.25f}), "addLayers(0,1,2,0.5,0.25);"},
      {7, Slots({0, -2, -1.5f, 1, 1.5f}), "mandelBrot(0,-2,3,-1.5,3,16);"},
      {7, Slots({0, 0.1f, 0, 0.2f, 0}),
       "mandelBrot(0,0.100000001490116,0.100000001490116,0,0,16);"},
      {47, Slots({0, 0, 0.1f}), "tunnelDistort(0,0,0.100000001490116);"},
      {4, Slots({-3.7f, 1, 2, 3}), "colorLayer(-3,1,2,3);"},
      {2, Slots({1, 2, 3, 4, 5, 6, 1}), "perlinNoise(1,2,3,4,5,6,true);"},
      {5, Slots({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}), "checkerBoardLayer(0,1,2,3,4,5,6,7,8);"},
      {6, Slots({0, 1, 2, 0.999f}), "blobsLayer(0,1,2,false);"},
      {1, Slots({0, 1e20f, 1e-7f, -0.0f}),
       "sinePlasma(0,1.00000002004088e+20,1.0000000116861e-07,-0);"},
      {3, Slots({2, 1e15f}), "particle(2,999999986991104);"},
      {3, Slots({2, 1e16f}), "particle(2,1.00000002725642e+16);"},
      {22, Slots({0, 1, -5, 6, 7}), "adjustLayerRGB(0,1,-5,6,7);"},
      {40, Slots({0, 1, 0.5f, 2, 0.25f, 4}), "sineDistort(0,1,0.5,2,0.25,4);"},
      {42, Slots({0, 1, 2, 3, 4}), "mapDistort(0,1,2,3,4);"},
      {45, Slots({0, 1, -2, 3}), "moveDistort(0,1,-2,3);"},
      {49, Slots({3, 4}), "logPolLayer(3,4);"},
      {4, Slots({1e10f, 0, 0, 0}), "colorLayer(-2147483648,0,0,0);"},
      {9, Slots({1}), " "},
      {52, Slots({1}), " "},
      {-1, Slots({1}), " "},
  };
  for (const auto& c : cases) EXPECT_EQ(operationText(c.opcode, c.params), c.text);
}

// The opcodes and names of the dispatcher table, written out independently.
const std::map<int32_t, std::string> Names = {
    {0, "subPlasma"},         {1, "sinePlasma"},        {2, "perlinNoise"},
    {3, "particle"},          {4, "colorLayer"},        {5, "checkerBoardLayer"},
    {6, "blobsLayer"},        {7, "mandelBrot"},        {8, "cellMachine"},
    {10, "addLayers"},        {11, "mulLayers"},        {12, "randCombineLayers"},
    {13, "minCombineLayers"}, {14, "maxCombineLayers"}, {15, "xorLayers"},
    {16, "orLayers"},         {17, "andLayers"},        {20, "scaleLayerRGB"},
    {21, "scaleLayerHSV"},    {22, "adjustLayerRGB"},   {23, "adjustLayerHSV"},
    {24, "sineLayerRGB"},     {25, "equalizeRGB"},      {26, "stretchRGB"},
    {30, "invertLayer"},      {31, "embossLayer"},      {32, "woodLayer"},
    {33, "blurLayer"},        {34, "sharpenLayer"},     {35, "edgeHLayer"},
    {36, "edgeVLayer"},       {37, "motionBlur"},       {38, "makeTilable"},
    {39, "medianLayer"},      {40, "sineDistort"},      {41, "twirlLayer"},
    {42, "mapDistort"},       {43, "tileLayer"},        {44, "noiseDistort"},
    {45, "moveDistort"},      {46, "kaleidLayer"},      {47, "tunnelDistort"},
    {48, "sculptureLayer"},   {49, "logPolLayer"},      {50, "erodeLayer"},
    {51, "dilateLayer"}};

// A duplicate opcode, a lookup by opcode or by name that misses its own row, or a row that differs
// from Names all fail here. Adding, removing or renaming an operation therefore needs Names to
// change with it.
TEST(Descriptors, EveryOpcodeOnceWithItsName) {
  std::map<int32_t, std::string> table;
  for (const OperationDescriptor& d : operationDescriptors()) {
    // emplace returns false in .second when the opcode is already present, and the opcode is
    // streamed so the duplicate is named.
    EXPECT_TRUE(table.emplace(d.opcode, d.name).second) << d.opcode;
    // Both lookups must return the address of the row itself, not a copy.
    EXPECT_EQ(findOperation(d.opcode), &d);
    EXPECT_EQ(findOperation(std::string_view(d.name)), &d);
  }
  EXPECT_EQ(table, Names);
}

class UnknownOpcodeTest : public LayerTest {};

// Runs every listed opcode with ten slots and expects no layer byte and no generator state to
// change.
TEST_F(UnknownOpcodeTest, OpcodesWithoutARowDoNothing) {
  std::mt19937 random(5);
  for (int layer = 0; layer < TextureLayerCount; ++layer) {
    // Random bytes rather than zeros, so that an unexpected write of zero would also change the
    // snapshot.
    for (std::size_t k = 0; k < layerBytes(); ++k) layerData(layer)[k] = uint8_t(random());
  }
  const auto before = SnapshotAll();
  // A known generator state shows whether any of the calls drew a number.
  RandomState = 12345;
  // The list covers the gaps in the table (9, 18, 19, 27–29, 52, 53), values past both ends, and
  // the extremes of int32.
  for (int32_t opcode : {-1000, -1, 9, 18, 19, 27, 28, 29, 52, 53, 100, INT32_MAX, INT32_MIN}) {
    // Guards the list itself, so the test stops if one of these opcodes ever gains a row.
    ASSERT_FALSE(Names.contains(opcode));
    EXPECT_EQ(findOperation(opcode), nullptr);
    runOperation(opcode, Slots({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  }
  EXPECT_EQ(SnapshotAll(), before);
  EXPECT_EQ(RandomState, 12345u);
}

// A store of random entries: every opcode, unknown ones, odd slot values.
std::unique_ptr<ProgramSet> RandomStore(uint32_t seed) {
  // A fixed seed per call makes every failing store reproducible from the seed printed in the
  // message.
  std::mt19937 random(seed);
  auto store = std::make_unique<ProgramSet>();
  const auto& rows = operationDescriptors();
  // These cover signed zero, a near-1 value that is not a true flag, a value past the int32 range,
  // a tiny normal, a near-maximum single, an infinity and a NaN.
  const float specials[] = {0.0f,
                            -0.0f,
                            1.0f,
                            0.999f,
                            -2.7f,
                            1e-30f,
                            3e38f,
                            -1e10f,
                            0.1f,
                            std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN(),
                            1000.0f,
                            -0.5f};
  for (LayerProgram& program : *store) {
    // Counts run from 0 to 100 inclusive; 100 is the most a program may hold, according to the
    // error test below.
    program.count = int32_t(random() % 101);
    for (int32_t n = 0; n < program.count; ++n) {
      // One entry in ten takes a value from -10 to 69, which may or may not have a row. The others
      // draw the opcode of a real row.
      program.opcodes[n] =
          random() % 10 == 0 ? int32_t(random() % 80) - 10 : rows[random() % rows.size()].opcode;
      for (float& slot : program.params[n].slot) {
        switch (random() % 3) {
          case 0:
            slot = specials[random() % std::size(specials)];
            break;
          case 1:
            // Any bit pattern can appear this way, including denormals and NaNs with payloads.
            slot = std::bit_cast<float>(uint32_t(random()));
            break;
          default:
            // Whole numbers from -1000 to 999 divided by 1 to 64 give fractions that often need
            // every digit to print exactly.
            slot = float(int(random() % 2000) - 1000) / float(1 + random() % 64);
        }
      }
    }
  }
  return store;
}

// Any NaN matches any NaN, whatever its sign or payload. All other values must be bit-identical,
// so 0 and -0 differ.
bool SameReal(float a, float b) {
  return (std::isnan(a) && std::isnan(b)) ||
         std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

// compile(list(p)) gives back what each line carries: counts, opcodes, the
// converted integers and flags, the exact reals and the stored edges.
TEST(ProgramText, ListThenCompileGivesBackEveryCarriedSlot) {
  // Forty seeds are run, and each builds a whole store, lists it and compiles the text into a
  // fresh store.
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    const auto store = RandomStore(seed);
    auto back = std::make_unique<ProgramSet>();
    std::string error;
    const std::string text = listPrograms(*store);
    ASSERT_TRUE(compilePrograms(text, *back, error)) << error << "\n" << text;
    for (int p = 0; p < ProgramCount; ++p) {
      const LayerProgram& a = (*store)[p];
      const LayerProgram& b = (*back)[p];
      ASSERT_EQ(a.count, b.count);
      for (int32_t n = 0; n < a.count; ++n) {
        ASSERT_EQ(a.opcodes[n], b.opcodes[n]);
        const OperationDescriptor* d = findOperation(a.opcodes[n]);
        // An opcode with no row is carried by the text only as its number, so no slot of it is
        // compared.
        if (d == nullptr) continue;
        // Only slots named by the descriptor are compared; the text does not carry any other slot.
        for (std::size_t k = 0; k < d->argCount; ++k) {
          const ArgSpec& arg = d->args[k];
          const float x = a.params[n].slot[arg.slot], y = b.params[n].slot[arg.slot];
          switch (arg.kind) {
            case ArgKind::Layer:
            case ArgKind::Int:
              // The text carries an integer argument only after truncation, so both sides are
              // truncated before comparing.
              ASSERT_EQ(truncToInt32(x), truncToInt32(y)) << seed << " " << d->name;
              break;
            case ArgKind::Flag:
              // A flag carries only whether its slot was exactly 1.
              ASSERT_EQ(x == 1.0f, y == 1.0f);
              break;
            case ArgKind::Real:
            case ArgKind::RealDiff:
              // Reals, and the edges rebuilt from a left edge and a width, must come back bit for
              // bit, with the help of notes where the width alone cannot carry them.
              ASSERT_TRUE(SameReal(x, y)) << d->name << " " << x << " " << y;
              break;
            // A fixed argument always prints its constant and carries nothing back.
            case ArgKind::Fixed:
              break;
          }
        }
        // As a final check, the printed lines of each entry must match on both sides.
        ASSERT_EQ(operationText(a.opcodes[n], a.params[n]),
                  operationText(b.opcodes[n], b.params[n]));
      }
    }
  }
}

TEST(ProgramText, ListsOneProgramAsItsLinesOnly) {
  auto store = std::make_unique<ProgramSet>();
  // The colorLayer entry of program 2 is read back from ProgramStore[2], and a blurLayer entry
  // (opcode 33) is then set by hand as the second entry.
  addOperation(2, false, 4, Slots({2, 1, 2, 3}), -1);
  (*store)[2] = ProgramStore[2];
  (*store)[2].opcodes[1] = 33;
  (*store)[2].params[1] = Slots({2, 2});
  (*store)[2].count = 2;
  // listProgram writes only the call lines, each ending in a newline, with no 'program N' header.
  EXPECT_EQ(listProgram((*store)[2]), "colorLayer(2,1,2,3);\nblurLayer(2,2);\n");
  // An empty program lists as the empty string.
  EXPECT_EQ(listProgram((*store)[0]), "");
}

TEST(ProgramText, AuthoringConveniences) {
  // Covers '#' and '//' comments, a header with or without a colon, spaces and tabs, a leading
  // '+', 16.0 for the fixed 16, and a call without its closing semicolon.
  const char* text =
      "# comment line\n"
      "program 3:   // header with a colon\n"
      "  subPlasma( 3 , 8, +12, 256, true )   \n"
      "\tmandelBrot(3, -2, 3, -1.5, 3, 16.0);\n"
      "program 0\n"
      "colorLayer(0,1,2,3); # trailing comment\n";
  auto store = std::make_unique<ProgramSet>();
  std::string error;
  ASSERT_TRUE(compilePrograms(text, *store, error)) << error;
  EXPECT_EQ((*store)[3].count, 2);
  EXPECT_EQ(operationText((*store)[3].opcodes[0], (*store)[3].params[0]),
            "subPlasma(3,8,12,256,true);");
  // The width is turned back into the right edge: -2 + 3 = 1 on the first axis, and -1.5 + 3 = 1.5
  // on the second.
  EXPECT_EQ((*store)[3].params[1].slot[3], 1.0f);  // right = left + width
  EXPECT_EQ((*store)[3].params[1].slot[4], 1.5f);
  EXPECT_EQ((*store)[0].count, 1);
  // A program with no header in the text keeps a count of 0.
  EXPECT_EQ((*store)[1].count, 0);
}

// A whole number is taken when the slot gives exactly it back to the
// operation, also beyond 2^24 where only some are.
TEST(ProgramText, WholeNumbersAreThoseASingleHolds) {
  // The values are 2^24, its negative, 2^24 + 2 (an even value a single still holds), the top of
  // the range named in the errors below, and INT32_MIN. INT32_MIN is written as a sum because the
  // literal 2147483648 does not fit an int32.
  for (const int32_t value : {16777216, -16777216, 16777218, 2147483520, -2147483647 - 1}) {
    auto store = std::make_unique<ProgramSet>();
    std::string error;
    ASSERT_TRUE(compilePrograms("program 0\ncolorLayer(0," + std::to_string(value) + ",0,0);",
                                *store, error))
        << error;
    EXPECT_EQ(truncToInt32((*store)[0].params[0].slot[1]), value);
  }
}

// Each bad text must fail with the exact message, which counts lines from 1 and counts blank lines
// too. The store must keep what it held before.
TEST(ProgramText, ErrorsNameTheLineAndLeaveTheStoreAlone) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"program 0\nblurLayr(0,0);", "line 2: unknown operation 'blurLayr'"},
      {"program 0\nblurLayer(0);", "line 2: blurLayer takes 2 arguments, not 1"},
      {"program 0\nblurLayer(0,1.5);",
       "line 2: argument 2 of blurLayer must be a whole number, not '1.5'"},
      {"program 0\nsubPlasma(0,1,1,1,yes);",
       "line 2: argument 5 of subPlasma must be true or false, not 'yes'"},
      {"program 0\naddLayers(0,1,2,x,1);",
       "line 2: argument 4 of addLayers must be a number, not 'x'"},
      {"program 0\nmandelBrot(0,0,1,0,1,8);", "line 2: argument 6 of mandelBrot is always 16"},
      {"program 0\ncolorLayer(0,3000000000,0,0);",
       "line 2: argument 2 of colorLayer is out of range: a slot holds whole numbers from "
       "-2147483648 to 2147483520"},
      {"program 0\ncolorLayer(0,2147483521,0,0);",
       "line 2: argument 2 of colorLayer is out of range: a slot holds whole numbers from "
       "-2147483648 to 2147483520"},
      {"program 0\ncolorLayer(0,-2147483649,0,0);",
       "line 2: argument 2 of colorLayer is out of range: a slot holds whole numbers from "
       "-2147483648 to 2147483520"},
      {"program 0\ncolorLayer(0,2147483519,0,0);",
       "line 2: argument 2 of colorLayer cannot be 2147483519: a slot is a single and would hold "
       "2147483520 (whole numbers are exact from -16777216 to 16777216)"},
      {"program 0\n\nsubPlasma(0,16777217,1,1,false);",
       "line 3: argument 2 of subPlasma cannot be 16777217: a slot is a single and would hold "
       "16777216 (whole numbers are exact from -16777216 to 16777216)"},
      {"program 0\nmoveDistort(0,1,-16777217,0);",
       "line 2: argument 3 of moveDistort cannot be -16777217: a slot is a single and would hold "
       "-16777216 (whole numbers are exact from -16777216 to 16777216)"},
      {"blurLayer(0,0);", "line 1: an operation before the first 'program N' header"},
      {"program 5", "line 1: a program header is 'program N' with N from 0 to 4"},
      {"program 1\nprogram 1", "line 2: program 1 appears twice"},
      {"program 0\nblurLayer(0,0); x", "line 2: unexpected 'x' after the call"},
      {"program 0\nblurLayer(0,0", "line 2: missing ')'"},
      {"program 0\nhello", "line 2: expected 'program N' or an operation call"},
      {"program 0\nnoOperation(33);", "line 2: opcode 33 is blurLayer, write that instead"},
      {"program 0\n#! s3=1", "line 2: a '#!' note must follow an operation"},
  };
  // Whatever was pasted, a message quotes at most a line's worth of it.
  const std::string digits(100000, '7');
  // Very long tokens check that a message quotes at most the first 48 characters followed by
  // '...'.
  const std::string letters(100000, 'x');
  // A run of 100000 digits is reported as out of range rather than quoted. In a note item, the
  // quote is 's3=' plus 45 characters, which is also 48 characters in all.
  const std::string pasted[][2] = {
      {"program 0\ncolorLayer(0," + digits + ",0,0);",
       "line 2: argument 2 of colorLayer is out of range: a slot holds whole numbers from "
       "-2147483648 to 2147483520"},
      {"program 0\ncolorLayer(0,-" + digits + ",0,0);",
       "line 2: argument 2 of colorLayer is out of range: a slot holds whole numbers from "
       "-2147483648 to 2147483520"},
      {"program 0\nnoOperation(" + digits + ");",
       "line 2: noOperation takes a whole number from -2147483648 to 2147483647"},
      {"program 0\ncolorLayer(0," + letters + ",0,0);",
       "line 2: argument 2 of colorLayer must be a whole number, not '" + letters.substr(0, 48) +
           "...'"},
      {"program 0\naddLayers(0,1,2," + letters + ",1);",
       "line 2: argument 4 of addLayers must be a number, not '" + letters.substr(0, 48) + "...'"},
      {"program 0\nsubPlasma(0,1,1,1," + letters + ");",
       "line 2: argument 5 of subPlasma must be true or false, not '" + letters.substr(0, 48) +
           "...'"},
      {"program 0\n" + letters + "(0);",
       "line 2: unknown operation '" + letters.substr(0, 48) + "...'"},
      {"program 0\nblurLayer(0,0); " + letters,
       "line 2: unexpected '" + letters.substr(0, 48) + "...' after the call"},
      {"program 0\nblurLayer(0,0); #! s3=" + letters,
       "line 2: bad number in note item 's3=" + letters.substr(0, 45) + "...'"},
  };
  for (const auto& c : pasted) {
    auto store = std::make_unique<ProgramSet>();
    std::string error;
    EXPECT_FALSE(compilePrograms(c[0], *store, error));
    EXPECT_EQ(error, c[1]);
  }
  for (const auto& c : cases) {
    auto store = std::make_unique<ProgramSet>();
    (*store)[0].count = 42;
    std::string error;
    EXPECT_FALSE(compilePrograms(c.text, *store, error)) << c.text;
    EXPECT_EQ(error, c.error);
    // The count of 42 set before the call must survive, so a failed compile writes nothing into
    // the store.
    EXPECT_EQ((*store)[0].count, 42);
  }
  std::string tooMany = "program 4\n";
  for (int n = 0; n < 101; ++n) tooMany += "invertLayer(4,4);\n";
  auto store = std::make_unique<ProgramSet>();
  std::string error;
  EXPECT_FALSE(compilePrograms(tooMany, *store, error));
  EXPECT_EQ(error, "line 102: program 4 has more than 100 operations");
}

// The edges are chosen so that a left edge plus the printed width cannot give back the right edge,
// here 1e-10 beside 1000 and 1 beside -3e7. The listing must add a '#!' note, and compiling must
// restore both right edges exactly.
TEST(ProgramText, EdgesThatTheExtentCannotCarryComeBackThroughANote) {
  auto store = std::make_unique<ProgramSet>();
  (*store)[0].count = 1;
  (*store)[0].opcodes[0] = 7;
  (*store)[0].params[0] = Slots({0, 1000.0f, -3e7f, 1e-10f, 1.0f});
  const std::string text = listPrograms(*store);
  EXPECT_NE(text.find("#! s3=1e-10"), std::string::npos) << text;
  auto back = std::make_unique<ProgramSet>();
  std::string error;
  ASSERT_TRUE(compilePrograms(text, *back, error)) << error;
  EXPECT_EQ((*back)[0].params[0].slot[3], 1e-10f);
  EXPECT_EQ((*back)[0].params[0].slot[4], 1.0f);
}

TEST(ProgramText, ExampleProgramCompilesAndRendersEveryLayer) {
  // QUILLHAVEN_SOURCE_DIR must point at the source tree for the fixture file to be found.
  std::ifstream file(std::string(QUILLHAVEN_SOURCE_DIR) + "/tests/texgen/fixtures/example.txt");
  ASSERT_TRUE(file);
  std::stringstream text;
  text << file.rdbuf();
  auto store = std::make_unique<ProgramSet>();
  std::string error;
  ASSERT_TRUE(compilePrograms(text.str(), *store, error)) << error;
  // The example must fill every one of the ProgramCount programs.
  for (int p = 0; p < ProgramCount; ++p) EXPECT_GT((*store)[p].count, 0) << p;
  auto again = std::make_unique<ProgramSet>();
  ASSERT_TRUE(compilePrograms(listPrograms(*store), *again, error)) << error;
  // Listing, compiling and listing again must reach a fixed point.
  EXPECT_EQ(listPrograms(*store), listPrograms(*again));

  // initLayers must succeed before any program runs, and freeLayers releases the layers at the
  // end.
  ASSERT_TRUE(initLayers(64, 64));
  // runProgramStore reads the global ProgramStore, so the compiled store is copied into it first.
  ProgramStore = *store;
  runProgramStore();
  const uint8_t* out = layerData(OutputLayer);
  // More than 32 distinct byte values in the output layer show that something was drawn, not a
  // flat fill.
  EXPECT_GT(std::set<uint8_t>(out, out + layerBytes()).size(), 32u);  // a picture, not a fill
  freeLayers();
}

}  // namespace
}  // namespace texgen
