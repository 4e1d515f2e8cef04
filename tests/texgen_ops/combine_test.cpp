// Combiners and colour operations on tiny layers, with expected pixels worked
// out by hand from the formulas.
#include <functional>
#include <string>

#include "tests/support/texgen_fixture.h"

namespace texgen {
namespace {

using Combiner = void (*)(int32_t, int32_t, int32_t, float, float);

// The bytes a and b fill every channel of layers 0 and 1, wa and wb are the two weights passed to
// the combiner, and expected is the byte each channel of the target must hold.
struct CombineCase {
  const char* name;
  Combiner op;
  uint8_t a, b;
  float wa, wb;
  uint8_t expected;
};

class CombineTest : public OpsTest {};

TEST_F(CombineTest, WeightedCombinersPerChannel) {
  // The expected bytes follow from the weights. For add: 100*0.5 + 51*0.5 = 75.5 truncates to 75.
  // For mul: 128*128/255 is about 64.25, giving 64, and with a weight of 2 it is about 128.5,
  // giving 128. min and max compare the weighted bytes but write the unweighted winner, and a tie
  // goes to B. For xor: 0xF0*2 = 0x1E0, and 0x1E0 xor 0x3C keeps the low byte 0xDC. For and: -240
  // & 0x3C = 0x10.
  const CombineCase cases[] = {
      {"add halves truncate 75.5", addLayers, 100, 51, 0.5f, 0.5f, 75},
      {"add clamps above", addLayers, 255, 255, 0.5f, 1.0f, 255},
      {"add clamps below", addLayers, 100, 50, -1.0f, 0.0f, 0},
      // 254 + 0.99999994 is below 255 but rounds to 255.0 in single.
      {"add rounds the sum to single", addLayers, 254, 1, 1.0f, 0.99999994f, 255},
      {"mul full", mulLayers, 255, 255, 1.0f, 1.0f, 255},
      {"mul half", mulLayers, 128, 128, 1.0f, 1.0f, 64},
      {"mul weights scale k", mulLayers, 128, 128, 2.0f, 1.0f, 128},
      {"mul small", mulLayers, 2, 2, 1.0f, 1.0f, 0},
      {"min tie gives B", minCombineLayers, 100, 50, 0.5f, 1.0f, 50},
      {"min keeps the unweighted byte", minCombineLayers, 100, 50, 0.25f, 1.0f, 100},
      {"min plain", minCombineLayers, 100, 50, 1.0f, 1.0f, 50},
      {"max tie gives B", maxCombineLayers, 100, 50, 0.5f, 1.0f, 50},
      {"max plain", maxCombineLayers, 100, 50, 1.0f, 1.0f, 100},
      {"max weighted", maxCombineLayers, 100, 50, 0.25f, 1.0f, 50},
      {"xor", xorLayers, 0xF0, 0x3C, 1.0f, 1.0f, 0xCC},
      {"and", andLayers, 0xF0, 0x3C, 1.0f, 1.0f, 0x30},
      {"or", orLayers, 0xF0, 0x3C, 1.0f, 1.0f, 0xFC},
      {"xor keeps the low byte of 480", xorLayers, 0xF0, 0x3C, 2.0f, 1.0f, 0xDC},
      {"and of a negative product", andLayers, 0xF0, 0x3C, -1.0f, 1.0f, 0x10},
  };
  for (const CombineCase& c : cases) {
    SCOPED_TRACE(c.name);
    Fill(0, {c.a, c.a, c.a});
    Fill(1, {c.b, c.b, c.b});
    // The arguments are source A, source B, target, then the weights of A and B.
    c.op(0, 1, 2, c.wa, c.wb);
    const Rgb want{c.expected, c.expected, c.expected};
    EXPECT_EQ(At(2, 0, 0), want);
    // Both the first and the last pixel of the 8 x 8 layer are checked, so a partial pass would
    // show.
    EXPECT_EQ(At(2, 7, 7), want);
    // The same layer as source and target reads each byte before writing it.
    c.op(0, 1, 0, c.wa, c.wb);
    EXPECT_EQ(At(0, 3, 5), want);
  }
}

TEST_F(CombineTest, SameLayerTwiceCombinesItWithItself) {
  Noise(0);
  const auto before = Snapshot(0);
  // The maximum of a byte with itself is the byte, so the layer must not change.
  maxCombineLayers(0, 0, 0, 1.0f, 1.0f);
  EXPECT_EQ(Snapshot(0), before);
  // A byte xor itself is 0, so every byte must become zero.
  xorLayers(0, 0, 0, 1.0f, 1.0f);
  EXPECT_EQ(Snapshot(0), std::vector<uint8_t>(layerBytes(), 0));
}

// The texture generator's generator, written out here to predict the draws.
uint32_t Step(uint32_t& state) {
  // The state wraps modulo 2^32, and each draw returns its upper 16 bits.
  state *= 22695477u;
  return state >> 16;
}

// Layer 1 and the scratch layer hold other noise, so the grey result cannot depend on them.
TEST_F(CombineTest, RandCombineWithZeroWeightsIsGreyAndSeedsTheGenerator) {
  Noise(0);
  Noise(1, 2);
  Noise(ScratchLayer, 3);
  RandomState = 7;
  randCombineLayers(0, 1, 2, 0.0f, 0.0f);
  // With both weights 0 no copy is made, and every byte of the target is the grey 127.
  EXPECT_EQ(Snapshot(2), std::vector<uint8_t>(layerBytes(), 127));
  // The state does not come from drawing after 7. The next test starts its prediction from this
  // same value.
  EXPECT_EQ(RandomState, 45390954u);
}

TEST_F(CombineTest, RandCombineCopiesAtTheDrawnPositions) {
  // A weight of 1/96 makes Round(64 * 1/96 * 1.5) = 1 pass: two copies.
  const float oneCopyPair = 1.0f / 96.0f;
  struct Case {
    const char* name;
    float wa, wb;
    Rgb colour;
  };
  const Case cases[] = {{"source A", oneCopyPair, 0.0f, {255, 0, 0}},
                        {"source B", 0.0f, oneCopyPair, {0, 0, 255}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fill(0, {255, 0, 0});
    Fill(1, {0, 0, 255});
    randCombineLayers(0, 1, 2, c.wa, c.wb);

    // The prediction starts from the state that randCombineLayers leaves when it seeds the
    // generator.
    uint32_t state = 45390954;
    const uint32_t r1 = Step(state), r2 = Step(state), r3 = Step(state), r4 = Step(state);
    int x1, y1, x2, y2;
    if (c.wa > 0) {  // A: x from r1 >> 1, y from r2; then x from r3, y from r4 >> 2
      x1 = (r1 >> 1) & 7, y1 = r2 & 7, x2 = r3 & 7, y2 = (r4 >> 2) & 7;
    } else {  // B: y from r1 >> 1, x from r2; then y from r3, x from r4 >> 2
      y1 = (r1 >> 1) & 7, x1 = r2 & 7, y2 = r3 & 7, x2 = (r4 >> 2) & 7;
    }
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        // Only the two drawn positions take the source colour; every other pixel stays grey.
        const bool hit = (x == x1 && y == y1) || (x == x2 && y == y2);
        EXPECT_EQ(At(2, x, y), (hit ? c.colour : Rgb{127, 127, 127})) << x << "," << y;
      }
    }
    // The generator must have made exactly the four predicted draws.
    EXPECT_EQ(RandomState, state);
  }
}

// With these weights the target holds copies from both sources and grey background, and every
// pixel is one of the three.
TEST_F(CombineTest, RandCombineIsRepeatableAndMayWriteItsSource) {
  Noise(0);
  Noise(1, 2);
  randCombineLayers(0, 1, 2, 0.4f, 0.3f);
  const auto first = Snapshot(2);
  int fromA = 0, fromB = 0, grey = 0;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      const Rgb p = At(2, x, y);
      fromA += p == At(0, x, y);
      fromB += p == At(1, x, y);
      grey += p == Rgb{127, 127, 127};
    }
  }
  EXPECT_GT(fromA, 0);
  EXPECT_GT(fromB, 0);
  EXPECT_GT(grey, 0);
  EXPECT_EQ(fromA + fromB + grey, 64);  // nothing but copies and background

  // The second call does not reset RandomState and still gives the same picture. Writing into
  // source A also changes nothing in the result.
  randCombineLayers(0, 1, 0, 0.4f, 0.3f);  // target = source A
  EXPECT_EQ(Snapshot(0), first);
}

// Either source being the scratch layer must stop the call before any write or draw.
TEST_F(CombineTest, RandCombineRefusesTheScratchLayerAsASource) {
  Noise(0);
  Noise(ScratchLayer, 5);
  const auto before = SnapshotAll();
  RandomState = 3;
  randCombineLayers(ScratchLayer, 0, 1, 1.0f, 1.0f);
  randCombineLayers(0, ScratchLayer, 1, 1.0f, 1.0f);
  EXPECT_EQ(SnapshotAll(), before);
  EXPECT_EQ(RandomState, 3u);

  randCombineLayers(0, 1, ScratchLayer, 0.0f, 0.0f);  // as the target it is fine
  // As a target, the scratch layer is written like any other layer.
  EXPECT_EQ(Snapshot(ScratchLayer), std::vector<uint8_t>(layerBytes(), 127));
}

struct ColourCase {
  const char* name;
  // op takes the source layer and the target layer.
  std::function<void(int32_t, int32_t)> op;
  Rgb in, out;
};

TEST_F(CombineTest, ColourOperationsOnReferencePixels) {
  // The expected pixels are worked out by hand. For scaleRGB: 100*0.5 = 50, 200*2 = 400 clamps to
  // 255, and 50*-1 clamps to 0. For the truncating case: 101*1.5 = 151.5 gives 151, and 255*0.1 =
  // 25.5 gives 25. Offsets at the int32 extremes still clamp to 255 and 0. woodLayer rotates each
  // byte left by n modulo 8. With 4, 0x12 becomes 0x21 and 0x80 becomes 0x08. With -1, a rotation
  // by 7 turns 0x12 into 0x09 and 0x81 into 0xC0.
  const ColourCase cases[] = {
      {"scaleRGB",
       [](int s, int t) { scaleLayerRGB(s, t, 0.5f, 2.0f, -1.0f); },
       {100, 200, 50},
       {50, 255, 0}},
      {"scaleRGB truncates",
       [](int s, int t) { scaleLayerRGB(s, t, 1.5f, 1.0f, 0.1f); },
       {101, 7, 255},
       {151, 7, 25}},
      {"adjustRGB clamps",
       [](int s, int t) { adjustLayerRGB(s, t, 300, -300, 5); },
       {10, 250, 100},
       {255, 0, 105}},
      {"adjustRGB extreme offsets",
       [](int s, int t) { adjustLayerRGB(s, t, INT32_MAX, INT32_MIN, 0); },
       {10, 250, 100},
       {255, 0, 100}},
      // Grey has hue -1; with saturation it wraps to 359: sector 5, (v, p, q).
      {"adjustHSV gives grey a hue",
       [](int s, int t) { adjustLayerHSV(s, t, 0.0f, 0.5f, 0.0f); },
       {200, 200, 200},
       {200, 100, 101}},
      {"adjustHSV turns red green",
       [](int s, int t) { adjustLayerHSV(s, t, 120.0f, 0.0f, 0.0f); },
       {255, 0, 0},
       {0, 255, 0}},
      {"adjustHSV clamps value",
       [](int s, int t) { adjustLayerHSV(s, t, 0.0f, 0.0f, 100.0f); },
       {200, 200, 200},
       {255, 255, 255}},
      {"scaleHSV halves value",
       [](int s, int t) { scaleLayerHSV(s, t, 1.0f, 1.0f, 0.5f); },
       {200, 200, 200},
       {100, 100, 100}},
      {"scaleHSV drops saturation",
       [](int s, int t) { scaleLayerHSV(s, t, 1.0f, 0.0f, 1.0f); },
       {255, 0, 0},
       {255, 255, 255}},
      {"scaleHSV clamps saturation",
       [](int s, int t) { scaleLayerHSV(s, t, 1.0f, 9.0f, 1.0f); },
       {0, 0, 255},
       {0, 0, 255}},
      // sin(pi/2) in single pi is just below 1: 254, never 255.
      {"sineRGB",
       [](int s, int t) { sineLayerRGB(s, t, 0.0f, 0.5f, 0.5f); },
       {77, 1, 3},
       {127, 254, 0}},
      {"invert", [](int s, int t) { invertLayer(s, t); }, {10, 200, 255}, {245, 55, 0}},
      {"wood 4", [](int s, int t) { woodLayer(s, t, 4); }, {0x12, 0x80, 0xFF}, {0x21, 0x08, 0xFF}},
      {"wood 0 copies", [](int s, int t) { woodLayer(s, t, 0); }, {0x12, 0x80, 3}, {0x12, 0x80, 3}},
      {"wood 8 copies", [](int s, int t) { woodLayer(s, t, 8); }, {0x12, 0x80, 3}, {0x12, 0x80, 3}},
      {"wood 12 rotates by 4",
       [](int s, int t) { woodLayer(s, t, 12); },
       {0x12, 0x80, 0xFF},
       {0x21, 0x08, 0xFF}},
      {"wood -1 rotates by 7",
       [](int s, int t) { woodLayer(s, t, -1); },
       {0x12, 0x81, 0},
       {0x09, 0xC0, 0}},
  };
  for (const ColourCase& c : cases) {
    SCOPED_TRACE(c.name);
    Fill(0, c.in);
    // The target is prefilled with {1, 2, 3}, so a pixel left unwritten would show.
    Fill(1, {1, 2, 3});
    c.op(0, 1);
    EXPECT_EQ(At(1, 2, 6), c.out);
    EXPECT_EQ(At(0, 2, 6), c.in);  // the source is left alone
    // The same operation run in place must give the same pixel.
    c.op(0, 0);
    EXPECT_EQ(At(0, 7, 0), c.out);
  }
}

TEST_F(CombineTest, ScaleHsvByOneLosesAtMostOnePerChannel) {
  Noise(0);
  // With all three factors at 1, the round trip through HSV may drop a channel by one but never
  // raise it.
  scaleLayerHSV(0, 1, 1.0f, 1.0f, 1.0f);
  const auto in = Snapshot(0);
  const auto out = Snapshot(1);
  for (std::size_t i = 0; i < in.size(); ++i) {
    EXPECT_TRUE(out[i] == in[i] || out[i] + 1 == in[i])
        << i << ": " << int(in[i]) << " -> " << int(out[i]);
  }
}

TEST_F(CombineTest, InvertTwiceRestores) {
  Noise(0);
  const auto before = Snapshot(0);
  // The first inversion must change the noise, so the second restoring it proves something.
  invertLayer(0, 0);
  EXPECT_NE(Snapshot(0), before);
  invertLayer(0, 0);
  EXPECT_EQ(Snapshot(0), before);
}

// Red half black, half white; green one value; blue four values on a 2 x 2.
TEST_F(CombineTest, HistogramOperations) {
  // The layers shrink to 2 x 2, so each channel holds just four samples.
  Resize(2, 2);
  Put(0, 0, 0, {0, 9, 10});
  Put(0, 1, 0, {0, 9, 10});
  Put(0, 0, 1, {255, 9, 20});
  Put(0, 1, 1, {255, 9, 50});

  equalizeRGB(0, 1);
  // Red: 2 * 255/4 = 127.5 rounds to even 128, then 255. Green: one value
  // takes the whole range, 255. Blue: 127.5 -> 128, 191.25 -> 191, 255.
  EXPECT_EQ(At(1, 0, 0), (Rgb{128, 255, 128}));
  EXPECT_EQ(At(1, 0, 1), (Rgb{255, 255, 191}));
  EXPECT_EQ(At(1, 1, 1), (Rgb{255, 255, 255}));

  stretchRGB(0, 2);
  // Red: lo 0, hi 255, k 63.75: 127.5 -> 128, 255. Green: lo = hi keeps 9.
  // Blue: lo 10, hi 50, k 10: 10 + 2 * 10 = 30, 40, 50.
  EXPECT_EQ(At(2, 0, 0), (Rgb{128, 9, 30}));
  EXPECT_EQ(At(2, 0, 1), (Rgb{255, 9, 40}));
  EXPECT_EQ(At(2, 1, 1), (Rgb{255, 9, 50}));
}

TEST_F(CombineTest, HistogramOperationsOnOneColour) {
  Fill(0, {17, 130, 250});
  // When lo equals hi, stretchRGB keeps every channel, so the copy matches the source.
  stretchRGB(0, 1);
  EXPECT_EQ(Snapshot(1), Snapshot(0));
  // A channel holding a single value takes the whole range and becomes 255.
  equalizeRGB(0, 0);
  EXPECT_EQ(At(0, 4, 4), (Rgb{255, 255, 255}));
}

}  // namespace
}  // namespace texgen
