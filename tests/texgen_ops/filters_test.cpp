// Filters on single-pixel and uniform fixtures, the wrap at the edges, the
// motion blur against its direct sum and the seam blend's shares.
#include <cstdlib>
#include <functional>
#include <vector>

#include "tests/support/texgen_fixture.h"

namespace texgen {
namespace {

using Filter = std::function<void(int32_t, int32_t)>;

struct NamedFilter {
  const char* name;
  Filter op;
};

const std::vector<NamedFilter>& AllFilters() {
  static const std::vector<NamedFilter> filters = {
      {"blur", blurLayer},
      {"sharpen", sharpenLayer},
      {"edgeH", edgeHLayer},
      {"edgeV", edgeVLayer},
      {"emboss", embossLayer},
      {"median", medianLayer},
      {"erode", erodeLayer},
      {"dilate", dilateLayer},
      {"sculpture", sculptureLayer},
      {"motionBlur 2", [](int s, int t) { motionBlur(s, t, 2); }},
      {"makeTilable 1", [](int s, int t) { makeTilable(s, t, 1); }},
  };
  return filters;
}

class FilterTest : public OpsTest {};

struct Spot {
  int dx, dy;
  uint8_t value;
};

struct SinglePixelCase {
  const char* name;
  Filter op;
  uint8_t elsewhere;  // every pixel not listed in spots
  std::vector<Spot> spots;
};

// One white pixel at (3, 3) on black; values relative to it.
TEST_F(FilterTest, SinglePixel) {
  const std::vector<Spot> ring = {{-1, -1, 255}, {0, -1, 255}, {1, -1, 255},
                                  {-1, 0, 255},  {0, 0, 255},  {1, 0, 255},
                                  {-1, 1, 255},  {0, 1, 255},  {1, 1, 255}};
  const SinglePixelCase cases[] = {
      {"blur",
       blurLayer,
       0,
       {{0, 0, 63},
        {-1, 0, 31},
        {1, 0, 31},
        {0, -1, 31},
        {0, 1, 31},
        {-1, -1, 15},
        {1, -1, 15},
        {-1, 1, 15},
        {1, 1, 15}}},
      {"sharpen clamps the ring to 0", sharpenLayer, 0, {{0, 0, 255}}},
      {"dilate", dilateLayer, 0, ring},
      {"erode", erodeLayer, 0, {}},
      {"median", medianLayer, 0, {}},
      {"edgeH answers above and below",
       edgeHLayer,
       0,
       {{-1, -1, 255}, {0, -1, 255}, {1, -1, 255}, {-1, 1, 255}, {0, 1, 255}, {1, 1, 255}}},
      {"edgeV answers left and right",
       edgeVLayer,
       0,
       {{-1, -1, 255}, {-1, 0, 255}, {-1, 1, 255}, {1, -1, 255}, {1, 0, 255}, {1, 1, 255}}},
      // intSqrt(127^2 + 128^2) = 180, intSqrt(2 * 127^2) = 179, 383 clamps.
      {"emboss",
       embossLayer,
       181,
       {{-1, 0, 255},
        {0, -1, 255},
        {-1, -1, 255},
        {1, -1, 255},
        {-1, 1, 255},
        {1, 0, 180},
        {0, 1, 180},
        {1, 1, 179}}},
      // Bright on the left: 127; on the right: 0; above: 196; below: 64.
      // Diagonals: atan(+-1) * 40.58451 = +-31.875, so 159, 95, 31 and -31 -> 225.
      {"sculpture",
       sculptureLayer,
       128,
       {{1, 0, 127},
        {-1, 0, 0},
        {0, 1, 196},
        {0, -1, 64},
        {1, 1, 159},
        {1, -1, 95},
        {-1, -1, 31},
        {-1, 1, 225}}},
      {"motionBlur radius 1",
       [](int s, int t) { motionBlur(s, t, 1); },
       0,
       {{0, 0, 127}, {-1, 0, 63}, {1, 0, 63}}},
  };
  for (const SinglePixelCase& c : cases) {
    SCOPED_TRACE(c.name);
    Fill(0, {0, 0, 0});
    Put(0, 3, 3, {255, 255, 255});
    c.op(0, 1);
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        uint8_t want = c.elsewhere;
        for (const Spot& s : c.spots) {
          if (x == 3 + s.dx && y == 3 + s.dy) want = s.value;
        }
        ASSERT_EQ(At(1, x, y), (Rgb{want, want, want})) << "at " << x << "," << y;
      }
    }
  }
}

TEST_F(FilterTest, UniformLayer) {
  struct Case {
    const char* name;
    Filter op;
    uint8_t expected;  // every byte of the result
  };
  const Case cases[] = {
      {"blur", blurLayer, 77},
      {"sharpen", sharpenLayer, 77},
      {"median", medianLayer, 77},
      {"erode", erodeLayer, 77},
      {"dilate", dilateLayer, 77},
      {"edgeH", edgeHLayer, 0},
      {"edgeV", edgeVLayer, 0},
      {"sculpture", sculptureLayer, 128},
      {"emboss", embossLayer, 181},
      {"motionBlur 3", [](int s, int t) { motionBlur(s, t, 3); }, 77},
      {"motionBlur 100", [](int s, int t) { motionBlur(s, t, 100); }, 77},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fill(0, {77, 77, 77});
    c.op(0, 0);
    EXPECT_EQ(Snapshot(0), std::vector<uint8_t>(layerBytes(), c.expected));
  }
}

TEST_F(FilterTest, NeighbourhoodWrapsAroundTheCorner) {
  for (const auto& [name, op, far] : {std::tuple{"blur", Filter(blurLayer), 15},
                                      std::tuple{"dilate", Filter(dilateLayer), 255}}) {
    SCOPED_TRACE(name);
    Fill(0, {0, 0, 0});
    Put(0, 0, 0, {255, 0, 0});
    op(0, 0);
    EXPECT_EQ(At(0, 7, 7).r, far);
    EXPECT_EQ(At(0, 7, 0).r, At(0, 1, 0).r);  // left of column 0 is column 7
    EXPECT_EQ(At(0, 0, 7).r, At(0, 0, 1).r);
    EXPECT_EQ(At(0, 7, 7).g, 0);  // channels stay apart
  }
}

TEST_F(FilterTest, SourceAndTargetMayBeTheSameLayer) {
  for (const NamedFilter& f : AllFilters()) {
    SCOPED_TRACE(f.name);
    Noise(0);
    Noise(1);  // makeTilable leaves the inside of its circle unwritten
    f.op(0, 1);
    const auto separate = Snapshot(1);
    f.op(0, 0);
    EXPECT_EQ(Snapshot(0), separate);
  }
}

TEST_F(FilterTest, ScratchLayerAsTargetDoesNothingAsSourceWorks) {
  for (const NamedFilter& f : AllFilters()) {
    SCOPED_TRACE(f.name);
    Noise(0);
    Noise(1);
    Noise(ScratchLayer, 9);
    const auto before = SnapshotAll();
    f.op(0, ScratchLayer);
    EXPECT_EQ(SnapshotAll(), before);

    Noise(ScratchLayer);  // the same picture as layers 0 and 1
    f.op(ScratchLayer, 2);
    f.op(1, 3);
    EXPECT_EQ(Snapshot(2), Snapshot(3));
  }
}

// The triangle-weighted sum over |i| <= radius, (radius + 1 - |i|) x N(i),
// divided by (radius + 1)^2, taken term by term: the reference for the
// sliding, row-wrapping sums the operation uses.
uint8_t DirectMotionBlur(const std::vector<uint8_t>& layer, int x, int y, int c, int radius) {
  int64_t sum = 0;
  for (int i = -radius; i <= radius; ++i) {
    sum += int64_t(radius + 1 - std::abs(i)) * layer[(std::size_t(y) * 8 + ((x + i) & 7)) * 3 + c];
  }
  return uint8_t(sum / (int64_t(radius + 1) * (radius + 1)));
}

TEST_F(FilterTest, MotionBlurMatchesItsDirectSumAtEveryRadius) {
  // Radii below, at and well beyond the width, where the window wraps the row.
  for (int radius : {0, 1, 2, 5, 6, 7, 8, 9, 15, 16, 23, 100, 257}) {
    SCOPED_TRACE(radius);
    Noise(0, radius + 1);
    const auto in = Snapshot(0);
    motionBlur(0, 1, radius);
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        for (int c = 0; c < 3; ++c) {
          ASSERT_EQ(layerData(1)[(y * 8 + x) * 3 + c], DirectMotionBlur(in, x, y, c, radius))
              << x << "," << y << " channel " << c;
        }
      }
    }
  }
}

TEST_F(FilterTest, MotionBlurDegenerateRadii) {
  Noise(0);
  const auto in = Snapshot(0);
  motionBlur(0, 1, -5);  // no weights: a copy, like radius 0
  EXPECT_EQ(Snapshot(1), in);

  // A radius of 2^31 - 1 finishes at once and gives the row mean within 1.
  motionBlur(0, 1, INT32_MAX);
  for (int y = 0; y < 8; ++y) {
    for (int c = 0; c < 3; ++c) {
      int total = 0;
      for (int x = 0; x < 8; ++x) total += in[(y * 8 + x) * 3 + c];
      for (int x = 0; x < 8; ++x) {
        EXPECT_NEAR(layerData(1)[(y * 8 + x) * 3 + c], total / 8.0, 1.0) << x << "," << y;
      }
    }
  }
}

// Distance from the centre (4, 4) of the 8 x 8 layer, less r^2.
int Excess(int x, int y, int r) {
  return (x - 4) * (x - 4) + (y - 4) * (y - 4) - r * r;
}

TEST_F(FilterTest, MakeTilableWithMarginZeroAveragesTheMirrors) {
  Noise(0);
  const auto s = Snapshot(0);
  auto S = [&](int x, int y, int c) { return int(s[(y * 8 + x) * 3 + c]); };
  Fill(1, {9, 9, 9});
  makeTilable(0, 1, 0);
  // Circle of radius 4 touching the edge midpoints: the area term is 0, so
  // every pixel outside it takes the even four-way average.
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      for (int c = 0; c < 3; ++c) {
        const int want =
            Excess(x, y, 4) <= 0
                ? 9
                : (S(x, y, c) + S(7 - x, y, c) + S(7 - x, 7 - y, c) + S(x, 7 - y, c)) / 4;
        ASSERT_EQ(layerData(1)[(y * 8 + x) * 3 + c], want) << x << "," << y;
      }
    }
  }
}

TEST_F(FilterTest, MakeTilableWithMarginHalfBlendsAllButTheCentre) {
  Fill(0, {100, 100, 100});
  Fill(1, {9, 9, 9});
  makeTilable(0, 1, 4);
  // r = 0, k = 0.75 / 16: up to d = 16 the blend keeps c = 1 - t and gives
  // the mirrors t * 0.333333, which loses a hair and truncates to 99; beyond
  // it the four shares are 0.25 each and 100 survives.
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      const int d = Excess(x, y, 0);
      const uint8_t want = d == 0 ? 9 : d <= 16 ? 99 : 100;
      ASSERT_EQ(At(1, x, y), (Rgb{want, want, want})) << x << "," << y;
    }
  }
}

TEST_F(FilterTest, MakeTilableWithHugeMarginsWritesNothing) {
  for (int margin : {INT32_MAX, INT32_MIN}) {
    SCOPED_TRACE(margin);
    Noise(0);
    Fill(1, {9, 9, 9});
    makeTilable(0, 1, margin);  // the circle covers the whole layer
    EXPECT_EQ(Snapshot(1), std::vector<uint8_t>(layerBytes(), 9));
  }
}

}  // namespace
}  // namespace texgen
