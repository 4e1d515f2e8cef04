#include "engine/height_mesh.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "engine/brdTexture.h"
#include "engine/brdWinAPI.h"

HeightMesh* HeightMesh::Create(int columns, int rows, float spacing) {
  // Heights has room for 5000 vertices; the largest index used is exactly
  // VertexCount, so a larger grid would write past it.
  const int64_t vertexCount =
      (static_cast<int64_t>(columns) + 1) * (static_cast<int64_t>(rows) + 1);
  if (vertexCount > kMaxMeshVertices) {
    ReportError("HeightMesh", "Too many vertices: " + std::to_string(columns) + " x " +
                                  std::to_string(rows) + " cells need " +
                                  std::to_string(vertexCount) + ", at most " +
                                  std::to_string(kMaxMeshVertices));
  }
  HeightMesh* mesh = new HeightMesh{};
  mesh->Columns = columns;
  mesh->Rows = rows;
  mesh->Spacing = spacing;
  mesh->VertexCount = static_cast<int32_t>(vertexCount);
  return mesh;
}

void HeightMesh::LoadHeights(const Texture& texture, float scale) {
  // Row 0 and column 0 of the picture are not used: vertex (r, c) reads
  // pixel (r + 1, c).
  for (int r = 0; r <= Rows; ++r) {
    for (int c = 1; c <= Columns + 1; ++c) {
      int32_t pixel[4] = {0, 0, 0, 0};  // stays 0 where the picture is too small
      GetPixel(texture.Image, r + 1, c, pixel);
      Heights[(Columns + 1) * r + c] =
          static_cast<float>(static_cast<long double>(pixel[1]) / 255 * scale);
    }
  }
}

void TriangleNormal(const float p1[3], const float p2[3], const float p3[3], float normal[3]) {
  long double a[3], b[3];
  for (int i = 0; i < 3; ++i) {
    a[i] = static_cast<long double>(p1[i]) - p2[i];
    b[i] = static_cast<long double>(p2[i]) - p3[i];
  }
  const long double n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                            a[0] * b[1] - a[1] * b[0]};
  long double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  if (length == 0) length = 1;  // a degenerate triangle keeps its zero normal
  for (int i = 0; i < 3; ++i) normal[i] = static_cast<float>(n[i] / length);
}

namespace {

struct Point {
  float v[3];
};

}  // namespace

void HeightMesh::Build() {
  auto at = [this](int r, int c) {
    // A grid of zero columns still asks for vertex column 2 (first normal of
    // a strip), which may lie past Heights; it reads as height 0 there.
    const int index = (Columns + 1) * r + c;
    const float height = index <= kMaxMeshVertices ? Heights[index] : 0.0f;
    return Point{{r * Spacing, height, (c - 1) * Spacing}};
  };
  auto normal = [](const Point& p1, const Point& p2, const Point& p3) {
    float n[3];
    TriangleNormal(p1.v, p2.v, p3.v, n);
    gl.Normal3f(n[0], n[1], n[2]);
  };
  auto vertex = [](float s, float t, const Point& p) {
    gl.TexCoord2f(s, t);
    gl.Vertex3f(p.v[0], p.v[1], p.v[2]);
  };

  gl.DeleteLists(DisplayList, 1);
  DisplayList = gl.GenLists(1);
  gl.NewList(DisplayList, GL_COMPILE);
  for (int s = 0; s < Rows; ++s) {
    gl.Begin(GL_TRIANGLE_STRIP);
    normal(at(s + 1, 1), at(s, 1), at(s + 1, 2));
    vertex(1, 1, at(s + 1, 1));
    vertex(0, 1, at(s, 1));
    // Each new vertex completes a triangle and carries its face normal; the
    // texture repeats once per cell, mirrored on every other cell.
    for (int c = 1; c <= Columns; ++c) {
      const bool even = c % 2 == 0;
      normal(at(s + 1, c), at(s, c), at(s + 1, c + 1));
      vertex(even ? 1 : 0, even ? 1 : 0, at(s + 1, c + 1));
      normal(at(s, c), at(s, c + 1), at(s + 1, c + 1));
      vertex(even ? 0 : 1, even ? 1 : 0, at(s, c + 1));
    }
    gl.End();
  }
  gl.EndList();
}

void HeightMesh::Free() {
  gl.DeleteLists(DisplayList, 1);
  delete this;
}
