// Distortions: identity parameters, exact shifts, reference pixels worked out
// from the formulas, the kaleidoscope's symmetry and the scratch-layer rules.
#include <functional>
#include <vector>

#include "tests/support/texgen_fixture.h"

namespace texgen {
namespace {

using Op = std::function<void(int32_t, int32_t)>;

struct NamedOp {
  const char* name;
  Op op;
};

class DistortionTest : public OpsTest {};

TEST_F(DistortionTest, IdentityParametersLeaveTheLayerUnchanged) {
  const NamedOp cases[] = {
      {"sineDistort amplitudes 0", [](int s, int t) { sineDistort(s, t, 0.3f, 0.0f, 0.7f, 0.0f); }},
      {"twirl strength 0", [](int s, int t) { twirlLayer(s, t, 0.0f, 1.0f); }},
      {"mapDistort scales 0", [](int s, int t) { mapDistort(s, 2, t, 0.0f, 0.0f); }},
      {"move (0, 0)", [](int s, int t) { moveDistort(s, t, 0, 0); }},
      {"move (w, h)", [](int s, int t) { moveDistort(s, t, 8, 8); }},
      {"move (-w, 2h)", [](int s, int t) { moveDistort(s, t, -8, 16); }},
  };
  for (const NamedOp& c : cases) {
    SCOPED_TRACE(c.name);
    Noise(0);
    Noise(2, 7);
    const auto source = Snapshot(0);
    c.op(0, 1);
    EXPECT_EQ(Snapshot(1), source);
    c.op(0, 0);
    EXPECT_EQ(Snapshot(0), source);
  }
}

TEST_F(DistortionTest, ShiftsMoveThePictureLeftAndUp) {
  struct Case {
    const char* name;
    Op op;
    int dx, dy;  // target(x, y) = source(x + dx, y + dy)
  };
  const Case cases[] = {
      {"move (1, 0)", [](int s, int t) { moveDistort(s, t, 1, 0); }, 1, 0},
      {"move (-1, 2)", [](int s, int t) { moveDistort(s, t, -1, 2); }, -1, 2},
      {"move by extreme offsets", [](int s, int t) { moveDistort(s, t, INT32_MIN + 1, INT32_MAX); },
       1, -1},
      // A uniform map of brightness 2 (its largest channel) shifts by 2 * scale.
      {"mapDistort by a uniform map", [](int s, int t) { mapDistort(s, 2, t, 1.0f, -1.5f); }, 2,
       -3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Coordinates(0);
    Fill(2, {0, 2, 1});
    c.op(0, 1);
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        ASSERT_EQ(At(1, x, y), (Rgb{uint8_t((x + c.dx) & 7), uint8_t((y + c.dy) & 7), 200}))
            << x << "," << y;
      }
    }
  }
}

TEST_F(DistortionTest, SineDistortShiftsRowsSidewaysAndColumnsDown) {
  const float halfPi = 1.57079637f;  // sin(1 * halfPi) rounds to 1 once scaled and rounded
  Coordinates(0);
  sineDistort(0, 1, halfPi, 2.0f, 0.0f, 5.0f);
  for (int x = 0; x < 8; ++x) {
    EXPECT_EQ(At(1, x, 0), At(0, x, 0));      // sin(0) = 0
    EXPECT_EQ(At(1, x, 1), At(0, x + 2, 1));  // row 1 moves by 2
  }
  sineDistort(0, 1, 0.0f, 9.0f, halfPi, 1.0f);
  for (int y = 0; y < 8; ++y) {
    EXPECT_EQ(At(1, 0, y), At(0, 0, y));
    EXPECT_EQ(At(1, 1, y), At(0, 1, y + 1));  // column 1 moves by 1
  }
}

TEST_F(DistortionTest, TwirlKeepsTheRimAndTheCentre) {
  Noise(0);
  twirlLayer(0, 1, 5.0f, 1.0f);
  int turned = 0;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      const float dx = float(x - 4), dy = float(y - 4);
      if (fastSqrt(dx * dx + dy * dy) >= 4.0f || (x == 4 && y == 4)) {
        EXPECT_EQ(At(1, x, y), At(0, x, y)) << x << "," << y;
      } else {
        turned += !(At(1, x, y) == At(0, x, y));
      }
    }
  }
  EXPECT_GT(turned, 0);
}

TEST_F(DistortionTest, TileLayerRepeatsTheHalvedSource) {
  Noise(0);
  tileLayer(0, 1);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      const Rgb a = At(0, 2 * x, 2 * y), b = At(0, 2 * x + 1, 2 * y), c = At(0, 2 * x, 2 * y + 1),
                d = At(0, 2 * x + 1, 2 * y + 1);
      const Rgb want{uint8_t((a.r + b.r + c.r + d.r) >> 2), uint8_t((a.g + b.g + c.g + d.g) >> 2),
                     uint8_t((a.b + b.b + c.b + d.b) >> 2)};
      EXPECT_EQ(At(1, x, y), want);
      EXPECT_EQ(At(1, x + 4, y), want);
      EXPECT_EQ(At(1, x, y + 4), want);
      EXPECT_EQ(At(1, x + 4, y + 4), want);
    }
  }
  Fill(0, {3, 4, 5});
  const auto uniform = Snapshot(0);
  tileLayer(0, 0);
  EXPECT_EQ(Snapshot(0), uniform);
}

// The texture generator's generator written out, to predict the draws.
int32_t Draw(uint32_t& state) {
  state *= 22695477u;
  return int32_t(state >> 16);
}

TEST_F(DistortionTest, NoiseDistortMovesByTheDrawnOffsets) {
  Resize(16, 16);
  for (int bits : {0, 4}) {
    SCOPED_TRACE(bits);
    Coordinates(0);
    RandomState = 99;
    noiseDistort(0, 1, 1234, bits);
    uint32_t state = 1234;
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        const int dx = (Draw(state) - 32767) >> (16 - bits);
        const int dy = (Draw(state) - 32767) >> (16 - bits);
        ASSERT_GE(dx, bits == 0 ? -1 : -8);
        ASSERT_LE(dx, bits == 0 ? 0 : 7);
        ASSERT_EQ(At(1, x, y), (Rgb{uint8_t((x + dx) & 15), uint8_t((y + dy) & 15), 200}))
            << x << "," << y;
      }
    }
    EXPECT_EQ(RandomState, state);
  }
}

TEST_F(DistortionTest, NoiseDistortDrawOf32767IsNoMove) {
  // From this seed the first draw is exactly 32767: with bits 0 that is the
  // smallest draw that does not move (32766 would move by -1).
  const int32_t seed = 0x6BE30000;
  uint32_t state = uint32_t(seed);
  ASSERT_EQ(Draw(state), 32767);
  Coordinates(0);
  noiseDistort(0, 1, seed, 0);
  EXPECT_EQ(At(1, 0, 0).r, 0);  // dx = 0, dy from the second draw
}

TEST_F(DistortionTest, NoiseDistortBitsOutsideTheRangeActAsItsEnds) {
  struct Case {
    int bits, same;
  };
  for (const Case c : {Case{40, 16}, Case{17, 16}, Case{-3, 0}, Case{INT32_MIN, 0}}) {
    SCOPED_TRACE(c.bits);
    Noise(0);
    noiseDistort(0, 1, 77, c.same);
    noiseDistort(0, 2, 77, c.bits);
    EXPECT_EQ(Snapshot(2), Snapshot(1));
  }
}

// Which quadrant's pixels survive, by (x, y) of its top-left pixel.
struct KaleidCase {
  int quadrant;
  int keepX, keepY;
  bool fromPreviousTarget;  // with different layers: the target's own quadrant wins
};

const KaleidCase KaleidCases[] = {
    {1, 0, 0, false}, {2, 4, 0, false}, {3, 4, 4, true}, {4, 0, 4, true}};

void ExpectMirrored(int layer, const std::vector<uint8_t>& reference, int keepX, int keepY) {
  auto ref = [&](int x, int y) {
    const uint8_t* p = &reference[(std::size_t(y) * 8 + x) * 3];
    return Rgb{p[0], p[1], p[2]};
  };
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      const Rgb kept = ref(keepX + x, keepY + y);
      // The kept quadrant as it was, and its mirror images in the other three.
      const int mx = keepX == 0 ? x : 3 - x;  // column inside the left half
      const int my = keepY == 0 ? y : 3 - y;  // row inside the top half
      const uint8_t* p = pixelAt(layer, keepX + x, keepY + y);
      EXPECT_EQ((Rgb{p[0], p[1], p[2]}), kept);
      for (const auto& [px, py] : {std::pair{mx, my}, std::pair{7 - mx, my}, std::pair{mx, 7 - my},
                                   std::pair{7 - mx, 7 - my}}) {
        const uint8_t* q = pixelAt(layer, px, py);
        ASSERT_EQ((Rgb{q[0], q[1], q[2]}), kept) << px << "," << py;
      }
    }
  }
}

TEST_F(DistortionTest, KaleidInPlaceMirrorsTheChosenQuadrant) {
  for (const KaleidCase& c : KaleidCases) {
    SCOPED_TRACE(c.quadrant);
    Noise(0);
    const auto before = Snapshot(0);
    kaleidLayer(0, 0, c.quadrant);
    ExpectMirrored(0, before, c.keepX, c.keepY);
  }
}

TEST_F(DistortionTest, KaleidIntoAnotherLayer) {
  // Quadrants 1 and 2 mirror the copied source quadrant; 3 and 4 copy the
  // bottom-left / bottom-right source quadrant but then mirror the target's
  // previous bottom-right / bottom-left one over it.
  for (const KaleidCase& c : KaleidCases) {
    SCOPED_TRACE(c.quadrant);
    Noise(0, 1);
    Noise(1, 2);
    const auto reference = c.fromPreviousTarget ? Snapshot(1) : Snapshot(0);
    kaleidLayer(0, 1, c.quadrant);
    ExpectMirrored(1, reference, c.keepX, c.keepY);
  }
}

TEST_F(DistortionTest, KaleidQuadrantOutsideOneToFourDoesNothing) {
  for (int quadrant : {0, 5, -1, INT32_MIN, INT32_MAX}) {
    SCOPED_TRACE(quadrant);
    Noise(0);
    Noise(1, 2);
    const auto before = SnapshotAll();
    kaleidLayer(0, 1, quadrant);
    EXPECT_EQ(SnapshotAll(), before);
  }
}

TEST_F(DistortionTest, TunnelReferencePixels) {
  Noise(0);
  tunnelDistort(0, 1, 4.0f);
  for (int y = 0; y < 8; ++y) EXPECT_EQ(At(1, 4, y), At(1, 3, y)) << y;  // centre repeats left
  // Centre row (dy = 0, angle 0): right of the centre sx = w div 2, left of
  // it sx = 0; sy = depth / |dx|.
  EXPECT_EQ(At(1, 5, 4), At(0, 4, 4));
  EXPECT_EQ(At(1, 6, 4), At(0, 4, 2));
  EXPECT_EQ(At(1, 3, 4), At(0, 0, 4));
  EXPECT_EQ(At(1, 2, 4), At(0, 0, 2));
  EXPECT_EQ(At(1, 4, 4), At(0, 0, 4));
}

TEST_F(DistortionTest, LogPolarRowZeroIsTheUnitCircle) {
  Noise(0);
  logPolLayer(0, 1);
  // b = 2 pi / 8: columns 0, 2, 4, 6 are the angles 0, 90, 180, 270 degrees
  // around (4, 4) at radius 1.
  EXPECT_EQ(At(1, 0, 0), At(0, 5, 4));
  EXPECT_EQ(At(1, 2, 0), At(0, 4, 5));
  EXPECT_EQ(At(1, 4, 0), At(0, 3, 4));
  EXPECT_EQ(At(1, 6, 0), At(0, 4, 3));
}

const std::vector<NamedOp>& ScratchDistortions() {
  static const std::vector<NamedOp> ops = {
      {"sineDistort", [](int s, int t) { sineDistort(s, t, 0.4f, 1.5f, 0.3f, 2.5f); }},
      {"twirl", [](int s, int t) { twirlLayer(s, t, 3.0f, 0.8f); }},
      {"mapDistort", [](int s, int t) { mapDistort(s, 3, t, 0.02f, -0.03f); }},
      {"tile", [](int s, int t) { tileLayer(s, t); }},
      {"noise", [](int s, int t) { noiseDistort(s, t, 5, 3); }},
      {"move", [](int s, int t) { moveDistort(s, t, 3, -2); }},
      {"tunnel", [](int s, int t) { tunnelDistort(s, t, 6.0f); }},
      {"logPol", [](int s, int t) { logPolLayer(s, t); }},
  };
  return ops;
}

TEST_F(DistortionTest, SourceAndTargetMayBeTheSameLayer) {
  for (const NamedOp& c : ScratchDistortions()) {
    SCOPED_TRACE(c.name);
    Noise(0);
    Noise(3, 4);
    c.op(0, 1);
    const auto separate = Snapshot(1);
    EXPECT_NE(separate, Snapshot(0));
    c.op(0, 0);
    EXPECT_EQ(Snapshot(0), separate);
  }
}

TEST_F(DistortionTest, ScratchLayerOnlyWhereItIsNotReadAndWrittenAtOnce) {
  // Copy-first operations read the scratch copy: it may be their source, not
  // their target. Build-then-copy operations build in it: it may be their
  // target, not their source (or map).
  struct Case {
    const char* name;
    bool copyFirst;
  };
  const Case kinds[] = {{"sineDistort", true}, {"twirl", true},  {"mapDistort", false},
                        {"tile", false},       {"noise", false}, {"move", false},
                        {"tunnel", true},      {"logPol", false}};
  const auto& ops = ScratchDistortions();
  for (std::size_t n = 0; n < ops.size(); ++n) {
    SCOPED_TRACE(ops[n].name);
    ASSERT_STREQ(ops[n].name, kinds[n].name);
    Noise(0);
    Noise(3, 4);
    ops[n].op(0, 1);
    const auto expected = Snapshot(1);

    Noise(ScratchLayer);
    Fill(1, {1, 2, 3});
    const auto before = SnapshotAll();
    if (kinds[n].copyFirst) {
      ops[n].op(0, ScratchLayer);
      EXPECT_EQ(SnapshotAll(), before);
      ops[n].op(ScratchLayer, 1);
    } else {
      ops[n].op(ScratchLayer, 1);
      EXPECT_EQ(SnapshotAll(), before);
      ops[n].op(0, ScratchLayer);
      std::memcpy(layerData(1), layerData(ScratchLayer), layerBytes());
    }
    EXPECT_EQ(Snapshot(1), expected);
  }
  Noise(0);
  Noise(ScratchLayer, 3);
  const auto before = SnapshotAll();
  mapDistort(0, ScratchLayer, 1, 1.0f, 1.0f);
  EXPECT_EQ(SnapshotAll(), before);
}

}  // namespace
}  // namespace texgen
