// Layer store, program editing, the dispatcher's conversions and the program file.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>

#include "tests/support/texgen_fixture.h"
#include "texgen/operations.h"
#include "texgen/texgen.h"

namespace texgen {
namespace {

// Opcode 4 takes layer, red, green and blue and fills the layer with that colour. Opcode 30 takes
// two layer slots and inverts: 9, 8, 7 becomes 246, 247, 248. Opcode 33 also takes two layer
// slots.
constexpr int ColorLayer = 4;
constexpr int BlurLayer = 33;
constexpr int InvertLayer = 30;

OpParams Colour(int layer, float r, float g, float b) {
  return Slots({float(layer), r, g, b});
}

// Both sides must be powers of two of at least 2, and 16384 x 2 is refused too. A refused size
// leaves no layers. The masks are size minus one: 2 x 8 gives 1 and 7.
TEST(InitLayers, RefusesSizesThatAreNotPowersOfTwoFromTwo) {
  for (auto [w, h] : {std::pair{0, 4}, {1, 4}, {4, 1}, {3, 4}, {4, 12}, {-4, 4}, {16384, 2}}) {
    EXPECT_FALSE(initLayers(w, h)) << w << "x" << h;
    EXPECT_FALSE(layersAllocated());
  }
  ASSERT_TRUE(initLayers(2, 8));
  EXPECT_EQ(LayerMaskX, 1);
  EXPECT_EQ(LayerMaskY, 7);
  freeLayers();
}

// Besides blackening all six layers, initLayers sets program counts back to 0, as program 2 shows.
TEST(InitLayers, AllSixLayersStartBlackAndCountsEmpty) {
  ProgramStore[2].count = 7;
  ASSERT_TRUE(initLayers(8, 8));
  for (int n = 0; n < TextureLayerCount; ++n) {
    const uint8_t* p = layerData(n);
    EXPECT_TRUE(std::all_of(p, p + layerBytes(), [](uint8_t b) { return b == 0; })) << n;
  }
  EXPECT_EQ(ProgramStore[2].count, 0);
  freeLayers();
}

// With no layers the dispatcher must return before writing; the sanitizer build would report a
// write to a missing buffer.
TEST(RunOperation, DoesNothingWithoutLayers) {
  freeLayers();
  runOperation(ColorLayer, Colour(0, 1, 2, 3));  // must not touch a missing buffer
  EXPECT_FALSE(layersAllocated());
}

// ProgramStore is global, so each test here empties it after LayerTest gives it fresh 16 x 16
// layers; otherwise entries from earlier tests would remain.
class StoreTest : public LayerTest {
 protected:
  void SetUp() override {
    LayerTest::SetUp();
    ProgramStore = {};
  }
};

// Appending a generator empties the program first, so the five inverts are dropped. With run true
// the program then runs from its start: layer 1 is coloured 9, 8, 7, and the later invert gives
// 246, 247, 248.
TEST_F(StoreTest, AppendingAGeneratorDiscardsTheListBeforeIt) {
  for (int n = 0; n < 5; ++n) addOperation(1, false, InvertLayer, Slots({1, 1}), -1);
  ASSERT_EQ(ProgramStore[1].count, 5);
  addOperation(1, true, ColorLayer, Colour(1, 9, 8, 7), -1);
  EXPECT_EQ(ProgramStore[1].count, 1);
  EXPECT_EQ(ProgramStore[1].opcodes[0], ColorLayer);
  EXPECT_EQ(At(1, 3, 3), (Rgb{9, 8, 7}));
  addOperation(1, true, InvertLayer, Slots({1, 1}), -1);
  EXPECT_EQ(ProgramStore[1].count, 2);
  EXPECT_EQ(At(1, 0, 0), (Rgb{246, 247, 248}));
}

// Which appended opcodes empty the list: the nine generators, and the
// opcodes without an operation below the first non-generator; no other.
TEST_F(StoreTest, GeneratorsAndTheUnusedOpcodesBelowThemStartAProgram) {
  const struct {
    int32_t opcode;
    bool clears;
  } cases[] = {{0, true},   {8, true},   {9, true},   {-1, true},  {INT32_MIN, true},
               {10, false}, {18, false}, {30, false}, {51, false}, {52, false}};
  // Each case starts from three inverts. A clearing opcode leaves a count of 1, any other opcode
  // leaves 4, and either way the appended opcode is the last entry.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.opcode);
    ProgramStore = {};
    for (int n = 0; n < 3; ++n) addOperation(1, false, InvertLayer, Slots({1, 1}), -1);
    addOperation(1, false, c.opcode, Slots({1, 1}), -1);
    EXPECT_EQ(ProgramStore[1].count, c.clears ? 1 : 4);
    EXPECT_EQ(ProgramStore[1].opcodes[ProgramStore[1].count - 1], c.opcode);
  }
  // The descriptor table follows the same rule: an operation is a generator exactly when its
  // opcode is 8 or below.
  for (const OperationDescriptor& d : operationDescriptors())
    EXPECT_EQ(d.isGenerator, d.opcode <= 8) << d.name;
}

// Given an index, addOperation overwrites that entry instead of appending and runs nothing, even
// with run true. replaceOperation likewise writes the entry without running it, so layer 0 stays
// black.
TEST_F(StoreTest, IndexOverwritesAndRunsNothingWhateverRunSays) {
  addOperation(0, false, ColorLayer, Colour(0, 1, 1, 1), -1);
  addOperation(0, true, ColorLayer, Colour(0, 50, 60, 70), 0);
  EXPECT_EQ(ProgramStore[0].count, 1);
  EXPECT_EQ(ProgramStore[0].params[0].slot[1], 50);
  EXPECT_EQ(At(0, 0, 0), (Rgb{0, 0, 0}));
  replaceOperation(0, 0, ColorLayer, Colour(0, 5, 5, 5));
  EXPECT_EQ(ProgramStore[0].params[0].slot[1], 5);
  EXPECT_EQ(At(0, 0, 0), (Rgb{0, 0, 0}));
}

// Removing an entry reruns the rest from the start: without the invert, layer 2 shows 10, 20, 30
// again. Removing the last entry, or removing from an empty program, blackens the layer. With run
// false the pixels are left as they are.
TEST_F(StoreTest, RemoveLastRerunsWhatIsLeftOrBlackensTheLayer) {
  addOperation(2, true, ColorLayer, Colour(2, 10, 20, 30), -1);
  addOperation(2, true, InvertLayer, Slots({2, 2}), -1);
  removeLastOperation(2, true);
  EXPECT_EQ(ProgramStore[2].count, 1);
  EXPECT_EQ(At(2, 5, 5), (Rgb{10, 20, 30}));
  removeLastOperation(2, true);
  EXPECT_EQ(ProgramStore[2].count, 0);
  EXPECT_EQ(At(2, 5, 5), (Rgb{0, 0, 0}));
  colorLayer(2, 1, 1, 1);
  removeLastOperation(2, true);  // empty program: stays 0, layer blackened
  EXPECT_EQ(ProgramStore[2].count, 0);
  EXPECT_EQ(At(2, 5, 5), (Rgb{0, 0, 0}));
  colorLayer(2, 1, 1, 1);
  removeLastOperation(2, false);
  EXPECT_EQ(At(2, 5, 5), (Rgb{1, 1, 1}));
}

// Program numbers outside 0..4 and entry indexes below 0 or at 100 change neither layers nor
// programs. memcmp over the whole store also covers bytes past each count.
TEST_F(StoreTest, OutOfRangeProgramsIndexesAndCountsTouchNothing) {
  const auto before = SnapshotAll();
  const ProgramSet store = ProgramStore;
  for (int program : {-1, 5, 1000}) {
    addOperation(program, true, ColorLayer, Colour(0, 9, 9, 9), -1);
    addOperation(program, true, ColorLayer, Colour(0, 9, 9, 9), 3);
    removeLastOperation(program, true);
    replaceOperation(program, 0, ColorLayer, Colour(0, 9, 9, 9));
  }
  addOperation(0, false, ColorLayer, Colour(0, 9, 9, 9), 100);
  replaceOperation(0, -1, ColorLayer, Colour(0, 9, 9, 9));
  replaceOperation(0, 100, ColorLayer, Colour(0, 9, 9, 9));
  EXPECT_EQ(SnapshotAll(), before);
  EXPECT_EQ(std::memcmp(&store, &ProgramStore, sizeof store), 0);
}

// Once a program holds 100 entries, a further append neither adds nor runs the entry. A count of
// 5000 is read as 100, so removing one leaves 99. A negative count is read as 0, so appending
// gives 1.
TEST_F(StoreTest, FullProgramRefusesTheHundredAndFirstEntry) {
  for (int n = 0; n < MaxOperations; ++n) addOperation(3, false, InvertLayer, Slots({3, 3}), -1);
  ASSERT_EQ(ProgramStore[3].count, 100);
  addOperation(3, true, InvertLayer, Slots({3, 3}), -1);
  EXPECT_EQ(ProgramStore[3].count, 100);
  EXPECT_EQ(At(3, 0, 0), (Rgb{0, 0, 0}));
  // A count beyond 100 (from a file) is treated as 100.
  ProgramStore[3].count = 5000;
  removeLastOperation(3, false);
  EXPECT_EQ(ProgramStore[3].count, 99);
  ProgramStore[3].count = -7;
  addOperation(3, false, InvertLayer, Slots({3, 3}), -1);
  EXPECT_EQ(ProgramStore[3].count, 1);
}

// Opcode 0's slots are layer, step, seed, amplitude and colour flag, in the same order as
// subPlasma's arguments in the generator tests.
TEST_F(StoreTest, SlotConversions) {
  // int: toward zero, low byte stored: -2.7 -> -2 -> 254.
  runOperation(ColorLayer, Colour(0, -2.7f, 300.9f, 7.99f));
  EXPECT_EQ(At(0, 1, 1), (Rgb{254, 44, 7}));
  // flag: exactly 1.0 is true (coloured plasma has differing channels at (0,0)).
  runOperation(0, Slots({1, 1, 1, 256, 0.999f}));
  EXPECT_EQ(At(1, 0, 0), (Rgb{90, 90, 90}));
  runOperation(0, Slots({1, 1, 1, 256, 1.0f}));
  EXPECT_EQ(At(1, 0, 0), (Rgb{90, 40, 99}));
  // A layer slot of 4.9 is layer 4.
  runOperation(ColorLayer, Colour(0, 0, 0, 0));
  runOperation(ColorLayer, Slots({4.9f, 3, 3, 3}));
  EXPECT_EQ(At(4, 0, 0), (Rgb{3, 3, 3}));
}

// A layer slot outside 0..5, including huge values and NaN, makes the operation do nothing. This
// is checked for the colour target, for each of the two blur slots, and for opcode 10's third
// slot.
TEST_F(StoreTest, LayerArgumentsOutsideTheStoreDoNothing) {
  runOperation(ColorLayer, Colour(0, 1, 2, 3));
  const auto before = SnapshotAll();
  for (float layer : {-1.0f, 6.0f, 1e10f, -1e10f, std::numeric_limits<float>::quiet_NaN()}) {
    runOperation(ColorLayer, Slots({layer, 9, 9, 9}));
    runOperation(BlurLayer, Slots({0, layer}));
    runOperation(BlurLayer, Slots({layer, 0}));
    runOperation(10, Slots({0, 0, layer, 1, 1}));
  }
  EXPECT_EQ(SnapshotAll(), before);
}

// The file is five program records of 4404 bytes, 22020 in all. Each record holds a 4-byte count,
// 100 4-byte opcodes (ending at byte 404), then 100 entries of ten 4-byte slots, every word
// little-endian. The last word is program 4, entry 99, slot 9.
TEST(ProgramFile, ByteLayoutIsFixed) {
  auto programs = std::make_unique<ProgramSet>();
  (*programs)[0].count = 0x01020304;
  (*programs)[1].opcodes[2] = -2;
  (*programs)[4].params[99].slot[9] = 1.5f;
  (*programs)[2].params[0].slot[0] = -0.0f;
  std::array<uint8_t, ProgramFileBytes> image{};
  encodeProgramFile(*programs, image);
  const auto word = [&](std::size_t at) {
    return uint32_t(image[at]) | uint32_t(image[at + 1]) << 8 | uint32_t(image[at + 2]) << 16 |
           uint32_t(image[at + 3]) << 24;
  };
  EXPECT_EQ(word(0), 0x01020304u);
  EXPECT_EQ(image[0], 0x04);  // little-endian
  EXPECT_EQ(word(4404 * 1 + 4 + 4 * 2), 0xFFFFFFFEu);
  EXPECT_EQ(word(4404 * 4 + 404 + 40 * 99 + 4 * 9), std::bit_cast<uint32_t>(1.5f));
  // The sign bit of -0.0f is kept in the file.
  EXPECT_EQ(word(4404 * 2 + 404), 0x80000000u);
  EXPECT_EQ(word(ProgramFileBytes - 4), std::bit_cast<uint32_t>(1.5f));

  // Decoding and encoding again reproduces the image byte for byte.
  auto back = std::make_unique<ProgramSet>();
  decodeProgramFile(image, *back);
  std::array<uint8_t, ProgramFileBytes> again{};
  encodeProgramFile(*back, again);
  EXPECT_EQ(image, again);
}

// Files are written to a directory under the build tree, created when missing; Write replaces any
// file of that name.
class RenderTest : public ::testing::Test {
 protected:
  std::string Path(const char* name) {
    const auto dir = std::filesystem::path(QUILLHAVEN_BINARY_DIR) / "texgen_test_files";
    std::filesystem::create_directories(dir);
    return (dir / name).string();
  }
  std::string Write(const char* name, const std::vector<uint8_t>& bytes) {
    const std::string path = Path(name);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path;
  }
};

// Each failure (a file of 22019 bytes, a missing path, and height 3) returns before anything is
// written. The caller's pointer and pixel block stay as they were, and no layers remain allocated.
TEST_F(RenderTest, ShortMissingOrBadSizeFailsAndWritesNothing) {
  std::vector<uint32_t> block(16, 0xDEADBEEF);
  uint32_t* pixels = block.data();
  EXPECT_EQ(renderTextureFile(pixels, Write("short.tex", std::vector<uint8_t>(22019)), 4, 4, false),
            FileResult::ShortFile);
  EXPECT_EQ(renderTextureFile(pixels, Path("missing.tex"), 4, 4, false), FileResult::CannotOpen);
  EXPECT_EQ(renderTextureFile(pixels, Write("zero.tex", std::vector<uint8_t>(22020)), 4, 3, false),
            FileResult::BadSize);
  EXPECT_EQ(pixels, block.data());
  EXPECT_TRUE(std::all_of(block.begin(), block.end(), [](uint32_t w) { return w == 0xDEADBEEF; }));
  EXPECT_FALSE(layersAllocated());
}

// Rendering packs layer 4 into one word per pixel, red in bits 16-23, green in 8-15, blue in 0-7
// and the top byte 0: 0x12, 0x34, 0x56 gives 0x00123456. With true, the call sets the pointer to a
// block the caller frees with delete[]. The layers are freed afterwards.
TEST_F(RenderTest, EmptyProgramsRenderBlackAndLayerFourBecomesWords) {
  std::vector<uint32_t> block(64, 0xDEADBEEF);
  uint32_t* pixels = block.data();
  std::vector<uint8_t> bytes(22020 + 100, 0);  // extra bytes are ignored
  ASSERT_EQ(renderTextureFile(pixels, Write("zero.tex", bytes), 8, 8, false), FileResult::Ok);
  EXPECT_TRUE(std::all_of(block.begin(), block.end(), [](uint32_t w) { return w == 0; }));

  auto programs = std::make_unique<ProgramSet>();
  (*programs)[4].count = 1;
  (*programs)[4].opcodes[0] = ColorLayer;
  (*programs)[4].params[0] = Colour(4, 0x12, 0x34, 0x56);
  ASSERT_EQ(writeProgramFile(Path("colour.tex"), *programs), FileResult::Ok);
  uint32_t* owned = nullptr;
  ASSERT_EQ(renderTextureFile(owned, Path("colour.tex"), 4, 2, true), FileResult::Ok);
  ASSERT_NE(owned, nullptr);
  for (int k = 0; k < 8; ++k) EXPECT_EQ(owned[k], 0x00123456u);
  delete[] owned;
  EXPECT_FALSE(layersAllocated());
}

// A count of INT32_MAX runs only 100 inverts, an even number, so layer 4 stays black. Program 0's
// negative count runs nothing.
TEST_F(RenderTest, HugeCountsRunAtMostOneHundredEntries) {
  auto programs = std::make_unique<ProgramSet>();
  (*programs)[4].count = INT32_MAX;
  for (int n = 0; n < MaxOperations; ++n) {
    (*programs)[4].opcodes[n] = InvertLayer;
    (*programs)[4].params[n] = Slots({4, 4});
  }
  (*programs)[0].count = -5;
  ASSERT_EQ(writeProgramFile(Path("huge.tex"), *programs), FileResult::Ok);
  uint32_t* owned = nullptr;
  ASSERT_EQ(renderTextureFile(owned, Path("huge.tex"), 2, 2, true), FileResult::Ok);
  EXPECT_EQ(owned[0], 0u);  // an even number of inversions of black
  delete[] owned;
}

// What an editor says of a program file it cannot show. Random bytes are
// no program file; a sound file with an opcode that names nothing says which.
TEST(ProgramFileFault, SaysWhatTheBytesAre) {
  // Noise bytes are the top byte of each state of a fixed-seed generator. Program 0's count is
  // then overwritten so the expected fault can name a known value.
  std::vector<uint8_t> noise(ProgramFileBytes);
  uint32_t state = 1;
  for (uint8_t& byte : noise) byte = uint8_t((state = state * 1664525u + 1013904223u) >> 24);
  const uint8_t hugeNegative[4] = {118, 176, 157, 137};  // -1986154378
  std::memcpy(noise.data(), hugeNegative, 4);
  std::vector<uint8_t> unknown(ProgramFileBytes);
  unknown[0] = 2;  // program 0: two entries, the second with opcode 9
  unknown[8] = 9;
  // Byte 2 x 4404 is the low byte of program 2's count; 101 is one more than a program may hold.
  std::vector<uint8_t> overfull(ProgramFileBytes);
  overfull[2 * ProgramRecordBytes] = 101;
  // Program 4 gets one opcode-4 entry with zero slots, which is a sound file.
  std::vector<uint8_t> sound(ProgramFileBytes);
  sound[4 * ProgramRecordBytes] = 1;
  sound[4 * ProgramRecordBytes + 4] = ColorLayer;
  const struct {
    const char* what;
    const std::vector<uint8_t>& bytes;
    std::string fault;
  } cases[] = {
      {"noise", noise,
       "not a texture program file: program 0 would have -1986154378 operations (a program has "
       "0 to 100)"},
      {"101 entries", overfull,
       "not a texture program file: program 2 would have 101 operations (a program has 0 to 100)"},
      {"opcode 9", unknown, "program 0, entry 1: opcode 9 is not an operation"},
      {"empty", std::vector<uint8_t>(ProgramFileBytes), ""},
      {"one colorLayer", sound, ""},
  };
  // Each image is decoded, then programFileFault describes it. The two sound cases expect an empty
  // string.
  for (const auto& c : cases) {
    auto programs = std::make_unique<ProgramSet>();
    decodeProgramFile(std::span<const uint8_t, ProgramFileBytes>(c.bytes.data(), ProgramFileBytes),
                      *programs);
    EXPECT_EQ(programFileFault(*programs), c.fault) << c.what;
  }
}

// The one loop over the store asks before each entry, in the order the
// entries run, and stops where the caller says.
TEST_F(StoreTest, TheRunAsksBeforeEachEntryInOrderAndStopsWhereTold) {
  // Only programs 1 and 4 hold entries. Programs 0 and 2 are empty and program 3's count is
  // negative, so with no stop the run asks three times.
  ProgramStore[1].count = 2;
  ProgramStore[1].opcodes = {ColorLayer, ColorLayer};
  ProgramStore[1].params[0] = Colour(1, 10, 10, 10);
  ProgramStore[1].params[1] = Colour(1, 20, 20, 20);
  ProgramStore[3].count = -7;  // runs nothing
  ProgramStore[4].count = 1;
  ProgramStore[4].opcodes[0] = ColorLayer;
  ProgramStore[4].params[0] = Colour(4, 30, 30, 30);
  const struct {
    int stopBefore;  // the number of entries allowed to run
    std::vector<std::pair<int32_t, int32_t>> asked;
    uint8_t layer1, layer4;
  } cases[] = {
      {99, {{1, 0}, {1, 1}, {4, 0}}, 20, 30},
      {1, {{1, 0}, {1, 1}}, 10, 0},
      {0, {{1, 0}}, 0, 0},
  };
  // The callback gets the program and entry before each run and returns whether that entry may
  // run. With a limit of 1, the second ask refuses and the whole run ends: layer 1 keeps 10 and
  // program 4 is never asked. With 0, nothing runs.
  for (const auto& c : cases) {
    colorLayer(1, 0, 0, 0);
    colorLayer(4, 0, 0, 0);
    std::vector<std::pair<int32_t, int32_t>> asked;
    runProgramStore([&](int32_t program, int32_t entry) {
      asked.emplace_back(program, entry);
      return int(asked.size()) <= c.stopBefore;
    });
    EXPECT_EQ(asked, c.asked) << c.stopBefore;
    EXPECT_EQ(layerData(1)[0], c.layer1) << c.stopBefore;
    EXPECT_EQ(layerData(4)[0], c.layer4) << c.stopBefore;
  }
}

}  // namespace
}  // namespace texgen
