/*
 * Tests for the height-field mesh: Create sizes a grid of (columns + 1) x (rows + 1) vertices with
 * 1-based height slots, LoadHeights fills them from a picture's green bytes, and Build compiles
 * one triangle strip per grid row into a GL display list. The calls must come in that order:
 * heights are loaded or set before Build. Each Build deletes the previous list and generates a new
 * one, and Free deletes whichever list is current. The recording GL checks the calls, and a grid
 * over kMaxMeshVertices ends the process with an error.txt report.
 */
#include "engine/height_mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/brdTexture.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/platform_limits.h"

namespace {

using HeightMeshTest = EngineTest;

// A Texture over a caller-owned B, G, R, A buffer; green(x, y) per pixel.
struct PictureFixture {
  std::vector<uint8_t> bytes;
  Texture texture;
  template <typename Green>
  PictureFixture(int width, int height, Green green) : bytes(size_t(width) * height * 4) {
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        uint8_t* p = &bytes[(size_t(y) * width + x) * 4];
        // Byte 1 carries the height; blue 17 and red 200 stay fixed, so a height that depended on
        // them would show.
        p[0] = 17, p[1] = uint8_t(green(x, y)), p[2] = 200, p[3] = 0;
      }
    }
    texture.Image = {width, height, 4, bytes.data()};
  }
};

TEST_F(HeightMeshTest, FlatPictureGivesAFlatGridOfThirtyStripsWithUpNormals) {
  PictureFixture black(32, 32, [](int, int) { return 0; });
  HeightMesh* mesh = HeightMesh::Create(30, 30, 1.0f);
  // 30 x 30 cells give 31 x 31 = 961 vertices, and no list exists until Build.
  EXPECT_EQ(mesh->VertexCount, 961);
  EXPECT_EQ(mesh->DisplayList, 0u);
  mesh->LoadHeights(black.texture, 3.0f);
  // Slots run from 1 to VertexCount, so slot 0 is never read.
  for (int i = 1; i <= 961; ++i) ASSERT_EQ(mesh->Heights[i], 0.0f) << i;

  mesh->Build();
  const std::vector<GlCall>& log = RecordingGl::Log();
  // The first Build deletes list 0 before generating list 1.
  ExpectCalls({log.begin(), log.begin() + 3},
              {{"glDeleteLists", {0, 1}}, {"glGenLists", {1, 1}}, {"glNewList", {1, GL_COMPILE}}});
  EXPECT_EQ(mesh->DisplayList, 1u);
  EXPECT_EQ(log.back().name, "glEndList");

  int strips = 0, vertices = 0;
  for (const GlCall& call : log) {
    if (call.name == "glBegin") {
      EXPECT_EQ(call.args, (std::vector<double>{GL_TRIANGLE_STRIP}));
      vertices = 0;
    } else if (call.name == "glVertex3f") {
      ++vertices;
      EXPECT_EQ(call.args[1], 0.0);
    } else if (call.name == "glNormal3f") {
      EXPECT_EQ(call.args, (std::vector<double>{0, 1, 0}));
    } else if (call.name == "glEnd") {
      // Each strip alternates two vertex rows across 31 columns: 2 x 31 = 62 vertices.
      EXPECT_EQ(vertices, 62) << "strip " << strips;
      ++strips;
    }
  }
  EXPECT_EQ(strips, 30);
  // Each strip has one leading normal and one per vertex after the first pair: 1 + 2 x 30 = 61.
  EXPECT_EQ(RecordingGl::Calls("glNormal3f").size(), 30u * 61);

  // Building again replaces the list; Free deletes the current one.
  RecordingGl::Clear();
  mesh->Build();
  ExpectCalls({RecordingGl::Log().begin(), RecordingGl::Log().begin() + 2},
              {{"glDeleteLists", {1, 1}}, {"glGenLists", {1, 2}}});
  RecordingGl::Clear();
  mesh->Free();
  ExpectCalls(RecordingGl::Log(), {{"glDeleteLists", {2, 1}}});
}

TEST_F(HeightMeshTest, HeightsComeFromTheGreenOfTheNextPixelScaled) {
  auto green = [](int x, int y) { return (x * 37 + y * 11) % 256; };
  PictureFixture picture(12, 9, green);
  // Make sure the extremes are there: pixel (r + 1, c) for vertex (r, c).
  picture.bytes[(size_t(3) * 12 + 5) * 4 + 1] = 255;   // vertex (4, 3)
  picture.bytes[(size_t(2) * 12 + 1) * 4 + 1] = 0;     // vertex (0, 2)
  HeightMesh* mesh = HeightMesh::Create(7, 10, 1.0f);  // vertex columns 1..8, rows 0..10
  // Every slot starts at 9, so a slot that LoadHeights left untouched would fail both the value
  // and the zero checks.
  for (float& height : mesh->Heights) height = 9.0f;   // what a stale grid would keep
  mesh->LoadHeights(picture.texture, 3.0f);

  for (int r = 0; r <= 10; ++r) {
    for (int c = 1; c <= 8; ++c) {
      // With 7 columns a row holds 8 slots, so vertex (r, c) sits at 8r + c.
      const float height = mesh->Heights[8 * r + c];
      // Vertex rows 0..10 read picture columns 1..11 (all present); vertex
      // columns 1..8 read picture rows 1..8 (all present).
      const double expected = green(r + 1, c) / 255.0 * 3.0;
      if (r == 4 && c == 3) {
        EXPECT_EQ(height, 3.0f);  // green 255 gives the scale exactly
      } else if (r == 0 && c == 2) {
        EXPECT_EQ(height, 0.0f);
      } else {
        EXPECT_NEAR(height, expected, 1e-6) << r << ", " << c;
      }
    }
  }
  mesh->Free();

  // A picture too small for the grid gives height 0 where it has no pixel.
  PictureFixture small(4, 3, [](int, int) { return 255; });
  mesh = HeightMesh::Create(3, 4, 1.0f);
  for (float& height : mesh->Heights) height = 9.0f;
  mesh->LoadHeights(small.texture, 2.0f);
  for (int r = 0; r <= 4; ++r) {
    for (int c = 1; c <= 4; ++c) {
      // The 4 x 3 picture has columns 0..3 and rows 0..2, so vertex (r, c) has a pixel only when r
      // + 1 < 4 and c < 3.
      const bool present = r + 1 < 4 && c < 3;
      EXPECT_EQ(mesh->Heights[4 * r + c], present ? 2.0f : 0.0f) << r << ", " << c;
    }
  }
  mesh->Free();
}

TEST_F(HeightMeshTest, StripsAlternateTextureCoordinatesAndPlaceVerticesOnTheGrid) {
  HeightMesh* mesh = HeightMesh::Create(3, 2, 2.0f);
  // A slope rising with x: y = x, so every face normal is (-1, 1, 0) / sqrt 2.
  for (int r = 0; r <= 2; ++r) {
    // Heights equal the x coordinate 2r, because Create scaled each grid step by 2.
    for (int c = 1; c <= 4; ++c) mesh->Heights[4 * r + c] = 2.0f * r;
  }
  mesh->Build();

  const double n = 1 / std::sqrt(2.0);
  std::vector<ExpectedCall> strip;
  auto vertex = [&](double s, double t, int r, int c) {
    strip.push_back({"glTexCoord2f", {s, t}});
    strip.push_back({"glVertex3f", {2.0 * r, 2.0 * r, 2.0 * (c - 1)}});
  };
  std::vector<ExpectedCall> expected = {
      {"glDeleteLists", {0, 1}}, {"glGenLists", {1, 1}}, {"glNewList", {1, GL_COMPILE}}};
  // Each strip opens with rows s + 1 and s of column 1 at t = 1, then each further column
  // alternates between (0, 0), (1, 0) and (1, 1), (0, 1), so the texture repeats once per cell.
  for (int s = 0; s < 2; ++s) {
    strip = {{"glBegin", {GL_TRIANGLE_STRIP}}, {"glNormal3f", {-n, n, 0}}};
    vertex(1, 1, s + 1, 1);
    vertex(0, 1, s, 1);
    const double odd[2][2] = {{0, 0}, {1, 0}}, even[2][2] = {{1, 1}, {0, 1}};
    for (int c = 1; c <= 3; ++c) {
      const auto& coords = c % 2 == 0 ? even : odd;
      strip.push_back({"glNormal3f", {-n, n, 0}});
      vertex(coords[0][0], coords[0][1], s + 1, c + 1);
      strip.push_back({"glNormal3f", {-n, n, 0}});
      vertex(coords[1][0], coords[1][1], s, c + 1);
    }
    strip.push_back({"glEnd", {}});
    expected.insert(expected.end(), strip.begin(), strip.end());
  }
  expected.push_back({"glEndList", {}});
  ExpectCalls(RecordingGl::Log(), expected, 1e-6);
  mesh->Free();
}

TEST(TriangleNormalTest, UnitNormalOrZeroForADegenerateTriangle) {
  struct Case {
    float p1[3], p2[3], p3[3];
    float normal[3];
  };
  const float r = float(1 / std::sqrt(2.0));
  const Case cases[] = {
      {{1, 0, 0}, {0, 0, 0}, {1, 0, 1}, {0, 1, 0}},     // a flat cell of the grid
      {{10, 0, 0}, {0, 0, 0}, {10, 0, 10}, {0, 1, 0}},  // size does not matter
      {{0, 0, 1}, {0, 0, 0}, {1, 0, 1}, {0, -1, 0}},    // the other winding
      {{1, 1, 0}, {0, 0, 0}, {1, 1, 1}, {-r, r, 0}},    // a 45 degree slope
      {{1, 2, 3}, {1, 2, 3}, {4, 5, 6}, {0, 0, 0}},     // two equal points
      {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {0, 0, 0}},     // collinear
  };
  for (const Case& c : cases) {
    // The 7s show that a degenerate triangle writes zeros rather than leaving the output as it
    // was.
    float normal[3] = {7, 7, 7};
    TriangleNormal(c.p1, c.p2, c.p3, normal);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(normal[i], c.normal[i], 1e-6) << i;
  }
}

TEST_F(HeightMeshTest, GridsBeyondTheHeightCapacityAreRefused) {
  SKIP_ON_WINDOWS() << kChildScratchFolder;
  // The largest grid allowed has exactly kMaxMeshVertices vertices and must still be created.
  HeightMesh* largest = HeightMesh::Create(49, 99, 1.0f);  // 50 x 100 = 5000 vertices
  EXPECT_EQ(largest->VertexCount, kMaxMeshVertices);
  largest->Free();

  for (const auto& [columns, rows] :
       {std::pair{70, 70}, std::pair{5000, 0}, std::pair{99, 49 + 1}}) {
    SCOPED_TRACE(testing::Message() << columns << " x " << rows);
    EXPECT_EXIT(HeightMesh::Create(columns, rows, 1.0f), ::testing::ExitedWithCode(1),
                "HeightMesh\nToo many vertices");
    // The child process writes the report with CRLF line ends, while stderr, matched above, uses
    // "\n".
    EXPECT_NE(ReadFile("error.txt").find("HeightMesh\r\nToo many vertices"), std::string::npos);
  }
}

}  // namespace
