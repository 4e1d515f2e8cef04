// How a Begin/End run is broken into triangles, sides, corners and segments,
// and which way a triangle faces.
#include "platform/gles3/primitive_assembly.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

namespace {

struct Triangle {
  uint32_t a, b, c;
  uint8_t edges;
  uint32_t provoking;
  bool operator==(const Triangle&) const = default;
};

std::vector<Triangle> Triangles(GLenum mode, size_t count) {
  std::vector<Triangle> out;
  ForEachTriangle(mode, count, [&](const AssembledTriangle& t) {
    out.push_back({t.corner[0], t.corner[1], t.corner[2], t.edges, t.provoking});
  });
  return out;
}

struct TriangleCase {
  const char* name;
  GLenum mode;
  size_t count;
  std::vector<Triangle> expected;
};

void PrintTo(const TriangleCase& c, std::ostream* os) {
  *os << c.name;
}

class TriangleTest : public testing::TestWithParam<TriangleCase> {};

// Every triangle keeps the winding of its polygon and names GL 1.1's
// flat-shading vertex: the last of a triangle, of a quad.
TEST_P(TriangleTest, SplitsInGlOrderKeepingWindingAndFlatShadingVertex) {
  EXPECT_EQ(Triangles(GetParam().mode, GetParam().count), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TriangleTest,
    testing::Values(
        TriangleCase{"triangles_leftover_ignored",
                     GL_TRIANGLES,
                     7,
                     {{0, 1, 2, 0b111, 2}, {3, 4, 5, 0b111, 5}}},
        TriangleCase{"strip_swaps_every_other",
                     GL_TRIANGLE_STRIP,
                     5,
                     {{0, 1, 2, 0b111, 2}, {2, 1, 3, 0b111, 3}, {2, 3, 4, 0b111, 4}}},
        TriangleCase{"fan", GL_TRIANGLE_FAN, 4, {{0, 1, 2, 0b111, 2}, {0, 2, 3, 0b111, 3}}},
        TriangleCase{
            "quads_leftover_ignored", GL_QUADS, 7, {{0, 1, 2, 0b011, 3}, {0, 2, 3, 0b110, 3}}},
        TriangleCase{
            "quad_strip",
            GL_QUAD_STRIP,
            6,
            {{0, 1, 3, 0b011, 3}, {0, 3, 2, 0b110, 3}, {2, 3, 5, 0b011, 5}, {2, 5, 4, 0b110, 5}}},
        TriangleCase{"too_few", GL_QUADS, 3, {}}, TriangleCase{"not_a_polygon", GL_LINES, 6, {}}));

// Polygon mode GL_LINE draws each flagged side, GL_POINT each flagged side's
// first corner: for every quad that is its four sides and four corners, each
// once, and never the diagonal.
TEST(PolygonSides, QuadsAndQuadStripsGiveTheirFourSidesAndCornersOnce) {
  struct Case {
    GLenum mode;
    size_t count;
    std::vector<std::set<std::pair<uint32_t, uint32_t>>> sides;  // per quad
  };
  const Case cases[] = {
      {GL_QUADS, 8, {{{0, 1}, {1, 2}, {2, 3}, {3, 0}}, {{4, 5}, {5, 6}, {6, 7}, {7, 4}}}},
      {GL_QUAD_STRIP, 6, {{{0, 1}, {1, 3}, {3, 2}, {2, 0}}, {{2, 3}, {3, 5}, {5, 4}, {4, 2}}}},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<uint32_t, uint32_t>> sides;
    std::multiset<uint32_t> corners;
    ForEachTriangle(c.mode, c.count, [&](const AssembledTriangle& t) {
      for (int i = 0; i < 3; ++i) {
        if (!(t.edges & (1 << i))) continue;
        sides.push_back({t.corner[i], t.corner[(i + 1) % 3]});
        corners.insert(t.corner[i]);
      }
    });
    std::set<std::pair<uint32_t, uint32_t>> expected;
    for (const auto& quad : c.sides) expected.insert(quad.begin(), quad.end());
    EXPECT_EQ(std::set(sides.begin(), sides.end()), expected) << c.mode;
    EXPECT_EQ(sides.size(), expected.size()) << c.mode;
    // A quad strip's shared side belongs to both quads: its corners twice.
    const size_t quads = c.sides.size();
    EXPECT_EQ(corners.size(), 4 * quads) << c.mode;
    for (uint32_t v = 0; v < c.count; ++v) EXPECT_GE(corners.count(v), 1u) << c.mode << " " << v;
  }
}

TEST(Segments, LinesStripsAndLoops) {
  const auto segments = [](GLenum mode, size_t count) {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    ForEachSegment(mode, count, [&](uint32_t a, uint32_t b) { out.push_back({a, b}); });
    return out;
  };
  using Pairs = std::vector<std::pair<uint32_t, uint32_t>>;
  EXPECT_EQ(segments(GL_LINES, 5), (Pairs{{0, 1}, {2, 3}}));
  EXPECT_EQ(segments(GL_LINE_STRIP, 4), (Pairs{{0, 1}, {1, 2}, {2, 3}}));
  EXPECT_EQ(segments(GL_LINE_LOOP, 3), (Pairs{{0, 1}, {1, 2}, {2, 0}}));
  EXPECT_EQ(segments(GL_LINE_STRIP, 1), Pairs{});
}

struct FacingCase {
  const char* name;
  float a[4], b[4], c[4];
  bool frontWhenCcw;
};

TEST(Facing, FollowsTheWindingOnScreenAndTheFrontFaceSetting) {
  const FacingCase cases[] = {
      {"ccw", {0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, true},
      {"cw", {0, 0, 0, 1}, {0, 1, 0, 1}, {1, 0, 0, 1}, false},
      // Perspective: w differs per corner, the winding after division counts.
      {"ccw_perspective", {0, 0, 0, 2}, {3, 0, 0, 3}, {0, 0.5f, 0, 0.5f}, true},
      // One corner behind the eye: dividing it naively would put it below the
      // edge a-b (clockwise), but the visible part runs from a-b upwards.
      {"corner_behind_eye", {0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, -1}, true},
  };
  for (const FacingCase& c : cases) {
    EXPECT_EQ(IsFrontFacing(c.a, c.b, c.c, GL_CCW), c.frontWhenCcw) << c.name;
    EXPECT_EQ(IsFrontFacing(c.a, c.b, c.c, GL_CW), !c.frontWhenCcw) << c.name;
  }
}

}  // namespace
