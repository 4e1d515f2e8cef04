// Reference pixels of the generators.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/texgen_fixture.h"
#include "texgen/operations.h"
#include "texgen/texgen.h"

namespace texgen {
namespace {

// The draws of nextRandom from a state, computed independently of the code under test.
struct Draws {
  uint32_t state;
  uint32_t next() { return (state *= 22695477u) >> 16; }
};

class GeneratorTest : public LayerTest {};

TEST_F(GeneratorTest, SubPlasmaStepOneIsTheDrawSequence) {
  subPlasma(0, 1, 1, 256, false);
  EXPECT_EQ(At(0, 0, 0), (Rgb{90, 90, 90}));
  EXPECT_EQ(At(0, 1, 0), (Rgb{40, 40, 40}));
  subPlasma(1, 1, 1, 256, true);
  EXPECT_EQ(At(1, 0, 0), (Rgb{90, 40, 99}));  // red, green, blue drawn in that order
  // Seed 0 continues where the last drawing left off: 16 x 16 x 3 draws.
  Draws d{1};
  for (int n = 0; n < 16 * 16 * 3; ++n) d.next();
  subPlasma(2, 1, 0, 16, false);
  EXPECT_EQ(At(2, 0, 0).r, d.next() & 15);
}

TEST_F(GeneratorTest, SubPlasmaAmplitudeOneIsBlackButAdvances) {
  subPlasma(0, 1, 3, 1, false);
  EXPECT_EQ(Snapshot(0), std::vector<uint8_t>(layerBytes(), 0));
  Draws d{3};
  for (int n = 0; n < 256; ++n) d.next();
  EXPECT_EQ(RandomState, d.state);
}

TEST_F(GeneratorTest, SubPlasmaInterpolatesBetweenWrappedGridPoints) {
  subPlasma(0, 4, 1, 256, false);
  // Grid row 0 draws 346, 32552, 10851, 22876 -> 90, 40, 99, 92.
  EXPECT_EQ(At(0, 0, 0).r, 90);
  EXPECT_EQ(At(0, 4, 0).r, 40);
  EXPECT_EQ(At(0, 2, 0).r, (90 + 40) / 2);   // fx = 0.5: equal weights
  EXPECT_EQ(At(0, 14, 0).r, (92 + 90) / 2);  // the last cell blends into column 0
}

TEST_F(GeneratorTest, SubPlasmaStepLargerThanTheLayerMatchesTheFullCellLoop) {
  // Reference: every write of the one cell in the order of the algorithm.
  for (int step : {16, 20, 37}) {
    subPlasma(0, step, 77, 256, true);
    Draws d{77};
    const Rgb g{uint8_t(d.next()), uint8_t(d.next()), uint8_t(d.next())};
    // The right and bottom corners wrap to (step & 15): the grid point itself
    // when the step is a multiple of 16, otherwise a pixel still black.
    const Rgb side = step % 16 == 0 ? g : Rgb{0, 0, 0};
    const float f = float(1.0L / step);
    std::vector<Rgb> expected(256);
    for (int j = 0; j < step; ++j) {
      for (int i = 0; i < step; ++i) {
        expected[(j & 15) * 16 + (i & 15)] =
            cosineInterpolate(g, side, side, side, float(i * static_cast<long double>(f)),
                              float(j * static_cast<long double>(f)));
      }
    }
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) ASSERT_EQ(At(0, x, y), expected[y * 16 + x]) << step;
    }
  }
}

TEST_F(GeneratorTest, SubPlasmaStepBelowOneIsBlackAndDrawsNothing) {
  colorLayer(0, 5, 5, 5);
  RandomState = 9;
  subPlasma(0, 0, 0, 256, false);
  subPlasma(0, -4, 0, 256, false);
  EXPECT_EQ(Snapshot(0), std::vector<uint8_t>(layerBytes(), 0));
  EXPECT_EQ(RandomState, 9u);
}

TEST_F(GeneratorTest, PerlinNoiseIsItsOctavesAdded) {
  perlinNoise(0, 8, 5, 200, 128, 1, false);
  EXPECT_EQ(Snapshot(0), std::vector<uint8_t>(layerBytes(), 0));

  perlinNoise(0, 8, 5, 200, 128, 3, true);
  // Octave 1 black, then amplitude 100 at step 4 and 50 at step 2, saturating.
  subPlasma(1, 8, 5, 1, true);
  subPlasma(2, 4, 0, 100, true);
  subPlasma(3, 2, 0, 50, true);
  std::vector<uint8_t> sum(layerBytes());
  for (std::size_t k = 0; k < sum.size(); ++k) {
    sum[k] = uint8_t(std::min(255, layerData(2)[k] + layerData(3)[k]));
  }
  EXPECT_EQ(Snapshot(0), sum);
}

TEST_F(GeneratorTest, SinePlasmaStoresTheLowByte) {
  const struct {
    float amplitude;
    int value;  // at (0, 0): 127 x amplitude / 256
  } cases[] = {{256, 127}, {512, 254}, {600, 297 & 255}, {-256, 129}};
  for (const auto& c : cases) {
    sinePlasma(0, 0.3f, 0.2f, c.amplitude);
    EXPECT_EQ(At(0, 0, 0).r, c.value) << c.amplitude;
  }
  sinePlasma(0, 0.3f, 0.2f, 256);
  const float r = float(std::sin(3.0L * 0.2f) * 63.5L + 127.0L);
  EXPECT_EQ(At(0, 5, 3).g, uint8_t(std::sin(5.0L * 0.3f) * 63.5L + r));
}

TEST_F(GeneratorTest, ParticleFallsOffLinearlyFromTheCentre) {
  particle(0, 0);
  EXPECT_EQ(Snapshot(0), std::vector<uint8_t>(layerBytes(), 255));
  particle(0, 1);
  EXPECT_EQ(At(0, 8, 8), (Rgb{255, 255, 255}));
  EXPECT_EQ(At(0, 0, 8), (Rgb{75, 75, 75}));
  EXPECT_EQ(At(0, 8, 0).r, 75);
  EXPECT_EQ(At(0, 0, 0).r, 0);  // fastSqrt(2) = 1.5: 255 - 270 clamps
  EXPECT_EQ(At(0, 12, 8).r, uint8_t(255 - fastSqrt(0.25f) * 180));
}

TEST_F(GeneratorTest, ColorLayerKeepsLowBytes) {
  colorLayer(3, 300, -1, 256);
  EXPECT_EQ(At(3, 7, 9), (Rgb{44, 255, 0}));
}

class WideLayerTest : public LayerTest {
  int Width() const override { return 256; }
};

TEST_F(WideLayerTest, CheckerBoardStartsWithTheSecondColour) {
  const Rgb one{1, 2, 3}, two{200, 201, 202};
  checkerBoardLayer(0, 32, 4, one.r, one.g, one.b, two.r, two.g, two.b);
  for (int x = 0; x < 256; ++x) EXPECT_EQ(At(0, x, 0), (x / 32) % 2 ? one : two) << x;
  EXPECT_EQ(At(0, 0, 4), one);
  EXPECT_EQ(At(0, 32, 4), two);
  EXPECT_EQ(At(0, 0, 8), two);
  EXPECT_EQ(At(0, 0, 12), one);
}

TEST_F(GeneratorTest, CheckerBoardRealignsRowsWithAPartialCell) {
  // 16 = 2 whole cells of 6 + 4: every row starts like the first.
  checkerBoardLayer(0, 6, 16, 10, 10, 10, 20, 20, 20);
  for (int y = 0; y < 16; ++y) {
    EXPECT_EQ(At(0, 0, y).r, 20) << y;
    EXPECT_EQ(At(0, 6, y).r, 10) << y;
    EXPECT_EQ(At(0, 12, y).r, 20) << y;
  }
  // 16 = 3 cells of 5 + 1: no end-of-row swap, so rows alternate.
  checkerBoardLayer(0, 5, 16, 10, 10, 10, 20, 20, 20);
  EXPECT_EQ(At(0, 15, 0).r, 10);
  EXPECT_EQ(At(0, 0, 1).r, 20);
}

TEST_F(GeneratorTest, CheckerBoardWithoutCellsIsTheSecondColour) {
  for (auto [w, h] : {std::pair{0, 4}, {4, 0}, {-3, 4}}) {
    checkerBoardLayer(0, w, h, 1, 1, 1, 2, 2, 2);
    EXPECT_EQ(Snapshot(0), std::vector<uint8_t>(layerBytes(), 2));
  }
}

TEST_F(GeneratorTest, BlobsAreCentredWhereTheDrawsSay) {
  blobsLayer(0, 1, 0, false);
  EXPECT_EQ(Snapshot(0), std::vector<uint8_t>(layerBytes(), 0));
  // Draws 346, 32552, 10851: centre ((346 * 16) >> 8 & 15, (32552 * 16) >> 8 & 15)
  // = (5, 2); weight ((10851 & 255) / 255 + 0.1) * 150 = 73.2...
  blobsLayer(0, 1, 1, false);
  EXPECT_EQ(At(0, 5, 2), (Rgb{73, 73, 73}));
  EXPECT_LT(At(0, 13, 10).r, 73);
  blobsLayer(1, 1, 16, true);
  blobsLayer(2, 1, 17, true);  // clamped to 16 blobs
  EXPECT_EQ(Snapshot(1), Snapshot(2));
  blobsLayer(2, 1, -3, true);
  EXPECT_EQ(Snapshot(2), std::vector<uint8_t>(layerBytes(), 0));
}

TEST_F(GeneratorTest, MandelBrotFromTheDispatcher) {
  runOperation(7, Slots({0, -2, -1.5f, 1, 1.5f}));
  EXPECT_EQ(At(0, 0, 0), (Rgb{1, 254, 254}));
  // (-1, -1) to (1, 1): pixel (8, 8) is c = 0, which never escapes.
  runOperation(7, Slots({1, -1, -1, 1, 1}));
  EXPECT_EQ(At(1, 8, 8), (Rgb{255, 0, 0}));
  runOperation(7, Slots({2, 10, 10, 20, 20}));  // escapes at once everywhere
  EXPECT_EQ(At(2, 3, 3), (Rgb{0, 255, 255}));
}

TEST_F(GeneratorTest, CellMachineRows) {
  // Seed 97 puts dots at columns 6 and 14 of row 0.
  cellMachine(0, 97, 0);
  ASSERT_EQ(At(0, 6, 0).r, 255);
  ASSERT_EQ(At(0, 14, 0).r, 255);
  Draws d{97};
  for (int x = 0; x < 16; ++x) EXPECT_EQ(At(0, x, 0).r, d.next() < 1024 ? 255 : 0) << x;
  for (int y = 1; y < 16; ++y) EXPECT_EQ(At(0, 3, y).r, 0);
  cellMachine(1, 97, 255);
  for (int y = 1; y < 16; ++y) EXPECT_EQ(At(1, 11, y), (Rgb{255, 255, 255}));
  // Rule 2 keeps a cell whose only live parent is the left one: dots move right.
  colorLayer(2, 0, 0, 0);
  cellMachine(2, 97, 2);
  EXPECT_EQ(At(2, 9, 3).r, 255);
  EXPECT_EQ(At(2, 1, 3).r, 255);
  for (int y = 1; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const bool onlyLeft =
          At(2, (x - 1) & 15, y - 1).r && !At(2, x, y - 1).r && !At(2, (x + 1) & 15, y - 1).r;
      ASSERT_EQ(At(2, x, y).r, onlyLeft ? 255 : 0) << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace texgen
