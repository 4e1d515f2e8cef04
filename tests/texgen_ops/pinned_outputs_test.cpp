// Every operation's output pinned by a hash of all six layers and the random
// state afterwards. The operations are tuned for speed with shortcuts that
// must round exactly as the formulas they replace (double arithmetic beside
// the extended one, tables, hoisted terms); any bit that moves shows up here,
// at a square and at a non-square size.
#include <cstdio>
#include <memory>
#include <string>

#include "tests/support/texgen_fixture.h"
#include "texgen/text.h"

namespace texgen {
namespace {

// One row of the pinned table: the text form is compiled and run at both sizes, and each run's
// hash must equal the stored value.
struct Pinned {
  // Written exactly as a program line would be, ending in a semicolon, because Run puts it under a
  // "program 0" header and compiles it as text.
  const char* line;  // the operation in its text form
  // Both hashes cover all six layers plus RandomState, so an operation that draws random numbers
  // differently is caught even if its pixels match.
  uint64_t square;   // hash at 64 x 64
  uint64_t wide;     // hash at 128 x 32
};

// Sources: layer 0 busy noise, layer 1 a second noise (also the map of
// mapDistort), layer 2 a smooth ramp; 4 is the usual target.
const Pinned kPinned[] = {
    {"subPlasma(4,16,1,256,true);", 0x2e3f8f038c94fecd, 0xfc166ef17cd46a98},
    {"subPlasma(4,5,9,64,false);", 0x554d7085b29faea4, 0xbf8570708d823002},
    {"sinePlasma(4,0.05,0.08,256);", 0x531bcd4f6d0c0dfa, 0x003e8bba75039fc9},
    {"perlinNoise(4,32,3,256,128,6,true);", 0x0cf3fae7db2e47b3, 0xc0cd272f615c5e1f},
    {"perlinNoise(4,16,0,200,160,4,false);", 0x0de9ae4c9623694e, 0xba4d4175b46da130},
    {"particle(4,1);", 0xe8cedd547bbb086f, 0x74c9af903a6a6943},
    {"colorLayer(4,10,20,300);", 0x898f9c8b965f32de, 0x581280b43ac61fde},
    {"checkerBoardLayer(4,12,7,1,2,3,200,100,50);", 0xe903c883f441050e, 0x2e02035a4ee7553e},
    {"blobsLayer(4,4,12,true);", 0x5e00deb70b81a456, 0xf7010e6e41b0ee02},
    {"blobsLayer(4,9,5,false);", 0xf5dbc14e9b5e645a, 0xa37fdb6c7e3f0424},
    {"mandelBrot(4,-2,3,-1.5,3,16);", 0xc73c61777e717ba4, 0xce5b11dea06f3930},
    {"mandelBrot(4,-0.75,0.02,0.1,0.02,16);", 0x7437b7ac5808c15c, 0x4e7ba2b3b2f30065},
    {"cellMachine(4,97,30);", 0x0007b5ca25a5481c, 0x95b17051791eef19},
    {"addLayers(0,1,4,0.5,0.7);", 0x183342186318124c, 0xe6b62641077eff4c},
    {"mulLayers(0,1,4,1.3,0.9);", 0x74336d8279260e2a, 0x42b651ab1d8cfb2a},
    {"randCombineLayers(0,1,4,0.5,0.5);", 0x71fa31766ceecb9d, 0x87ee2a7ef1283e5d},
    {"minCombineLayers(0,1,4,1,1.1);", 0xb72cb037bf6752a6, 0x85af946063ce3fa6},
    {"maxCombineLayers(0,1,4,1,0.9);", 0xce0e4c9189fe7a9b, 0x9c9130ba2e65679b},
    {"xorLayers(0,1,4,1,1.5);", 0x388b4cef194755f7, 0x070e3117bdae42f7},
    {"orLayers(0,1,4,1,0.5);", 0x4eeacc4db5bcc57e, 0x1d6db0765a23b27e},
    {"andLayers(0,1,4,0.75,1);", 0x108d87058ee437a0, 0xdf106b2e334b24a0},
    {"scaleLayerRGB(0,4,1.2,0.9,0.5);", 0xf7c51bb763868dff, 0xc647ffe007ed7aff},
    {"scaleLayerHSV(0,4,1.1,0.9,1);", 0xb7dc8cfa930a4a93, 0x865f712337713793},
    {"adjustLayerRGB(0,4,-5,6,7);", 0x7326a067d8f39b9f, 0x41a984907d5a889f},
    {"adjustLayerHSV(0,4,30,0.1,-10);", 0x757023bfd90d0ce7, 0x43f307e87d73f9e7},
    {"sineLayerRGB(0,4,0.02,0.03,0.05);", 0xb796a018b68c9674, 0x861984415af38374},
    {"equalizeRGB(0,4);", 0x6942d729182fc892, 0x37c5bb51bc96b592},
    {"stretchRGB(2,4);", 0x9891d1a160e8c6a2, 0x132a9234f05acda6},
    {"invertLayer(0,4);", 0x3d4077f90b0b3fb7, 0x0bc35c21af722cb7},
    {"embossLayer(0,4);", 0xe3a39411c62d1256, 0xd472240299c7dbbd},
    {"embossLayer(2,4);", 0x3db5b7d28e01a6c4, 0x5dadc2e0ce885afc},
    {"woodLayer(0,4,3);", 0x0cc8b2bbe81ceb41, 0xdb4b96e48c83d841},
    {"blurLayer(0,4);", 0x2bb0bd09924dcea9, 0x1b73b274db40c565},
    {"sharpenLayer(0,4);", 0x4c585ac09af9ec28, 0xd068d732082e3187},
    {"edgeHLayer(0,4);", 0x89555cd5a8f68d07, 0x276020ee41704e16},
    {"edgeVLayer(0,4);", 0x47da783969a46e5d, 0x6a0e21a992a93d37},
    {"motionBlur(0,4,4);", 0x45f3858af498e586, 0xdd256e100384cbc9},
    {"makeTilable(0,4,9);", 0xf6aad37e22e5c26b, 0xe9ae9e122af8ded8},
    {"medianLayer(0,4);", 0xb2d4ca4df616bf66, 0x0b55898d100ef7e5},
    {"sineDistort(0,4,0.1,2,0.2,3);", 0xd57674cb3da1f486, 0xe10fffd510e69ae0},
    {"twirlLayer(0,4,3,0.5);", 0x9d765bf3e8b5d5bb, 0xbd88455abadab1a0},
    {"mapDistort(0,1,4,0.1,-0.07);", 0xf94e7d19acfc7c98, 0x6f570f6aa6beeea4},
    {"tileLayer(0,4);", 0xafcc13db2bf7a444, 0xd6af319edd1a9204},
    {"noiseDistort(0,4,7,3);", 0x475bae38981e9538, 0xb2d46bc7b23a653c},
    {"moveDistort(0,4,3,-2);", 0xc551bd330c462d6c, 0x2b5dcf126f260eac},
    {"kaleidLayer(0,4,3);", 0xac41468eb476756e, 0xbeab595034d62942},
    {"tunnelDistort(0,4,0.5);", 0xef5152b43c2a0e5f, 0xd050e41a1c775c29},
    {"sculptureLayer(0,4);", 0xb3988216439cd82c, 0x3dd2947a19b7ae0d},
    {"sculptureLayer(2,4);", 0x7ae7c01c2435e7d4, 0xc0dea9d1cb302968},
    {"logPolLayer(0,4);", 0x5b9d747806cfc2b8, 0xbcf1a55b1a2078e0},
    {"erodeLayer(0,4);", 0x18d3b7b8968f424c, 0xedd468aea25e37dc},
    {"dilateLayer(0,4);", 0x8dc8153d4b5644f5, 0x19e7c8e9e91f6164},
};

// FNV-1a over bytes with the standard 64-bit prime. The running hash comes in and goes out, so Run
// can chain all layers and the random state into one value, starting from the standard offset
// basis.
uint64_t Fnv1a(const uint8_t* data, std::size_t size, uint64_t hash) {
  for (std::size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 0x100000001b3ull;
  return hash;
}

// Every call rebuilds all sources from fixed seeds and fixes RandomState, so a hash depends only
// on the operation line and the size.
class PinnedOutputs : public OpsTest {
 protected:
  // Runs line on fresh sources at width x height and hashes every layer
  // and RandomState.
  static uint64_t Run(const char* line, int width, int height) {
    // Resize comes first so the filled sources and layerBytes use the new width and height. The
    // table is checked at 64 x 64 and 128 x 32 so that any code mixing up width and height changes
    // a hash.
    Resize(width, height);
    Noise(0, 1);
    Noise(1, 2);
    // Layer 2 is a smooth ramp. The uint8_t casts wrap on the wide layer: at x = 100, x * 3 = 300
    // stores 44. The hashes depend on that wrap.
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x)
        Put(2, x, y, {uint8_t(x * 3), uint8_t(y * 5), uint8_t((x + y) * 2)});
    }
    // Layers 3, 4 and the scratch layer are filled too. Operations that read or leave them
    // untouched still add fixed bytes to the hash, and pixels an operation does not write keep
    // known noise.
    Noise(3, 3);
    Noise(4, 4);
    Noise(ScratchLayer, 5);
    // Operations that use RandomState start from the same value on every run, which makes
    // random-driven output repeatable.
    RandomState = 777;
    auto programs = std::make_unique<ProgramSet>();
    std::string error;
    // The line goes through the text compiler rather than being called directly, so the parsing of
    // each operation's parameters is pinned along with its output.
    EXPECT_TRUE(compilePrograms(std::string("program 0\n") + line + "\n", *programs, error))
        << error;
    const LayerProgram& program = (*programs)[0];
    // Exactly one operation must come from the line. Only opcodes[0] and params[0] are run.
    EXPECT_EQ(program.count, 1);
    runOperation(program.opcodes[0], program.params[0]);
    // The standard FNV-1a 64-bit offset basis. The layers are hashed in order 0 to
    // TextureLayerCount - 1, so swapping the outputs of two layers also changes the hash.
    uint64_t hash = 0xcbf29ce484222325ull;
    for (int n = 0; n < TextureLayerCount; ++n) hash = Fnv1a(layerData(n), layerBytes(), hash);
    uint8_t state[4];
    // RandomState goes in low byte first, four bytes, so every one of its 32 bits affects the
    // final hash.
    for (int i = 0; i < 4; ++i) state[i] = uint8_t(RandomState >> (8 * i));
    return Fnv1a(state, sizeof state, hash);
  }
};

TEST_F(PinnedOutputs, EveryOperationKeepsItsExactOutput) {
  // Indexed by opcode, so it marks which operations the table reaches. The descriptor loop below
  // then demands that every one was reached.
  bool covered[64] = {};
  for (const Pinned& c : kPinned) {
    SCOPED_TRACE(c.line);
    const uint64_t square = Run(c.line, 64, 64);
    const uint64_t wide = Run(c.line, 128, 32);
    EXPECT_EQ(square, c.square);
    EXPECT_EQ(wide, c.wide);
    // On a mismatch a replacement row is printed in the same format as kPinned, ready to paste in
    // once a change in output is intended.
    if (square != c.square || wide != c.wide)
      std::printf("    {\"%s\", 0x%016llx, 0x%016llx},\n", c.line, (unsigned long long)square,
                  (unsigned long long)wide);
    auto programs = std::make_unique<ProgramSet>();
    std::string error;
    // The line is compiled a second time just to read its opcode. If compilation fails, nothing is
    // marked, and that descriptor's coverage check fails as well.
    if (compilePrograms(std::string("program 0\n") + c.line + "\n", *programs, error))
      covered[(*programs)[0].opcodes[0]] = true;
  }
  // Any operation listed by operationDescriptors with no row in kPinned fails here. A new
  // operation therefore needs a pinned line.
  for (const OperationDescriptor& d : operationDescriptors())
    EXPECT_TRUE(covered[d.opcode]) << d.name << " has no pinned output";
}

}  // namespace
}  // namespace texgen
