// A landscape grid whose heights come from a picture's green channel,
// compiled once into a display list of triangle strips.
#pragma once

#include <cstdint>

#include "engine/gl.h"

struct Texture;

inline constexpr int kMaxMeshVertices = 5000;

struct HeightMesh {
  GLuint DisplayList;   // 0 before the first Build
  int32_t VertexCount;  // (Columns + 1) x (Rows + 1)
  int32_t Rows;         // cells along x; vertex rows 0..Rows
  int32_t Columns;      // cells along z; vertex columns 1..Columns+1
  float Spacing;
  float Heights[kMaxMeshVertices + 1];  // vertex (r, c) at (Columns + 1) x r + c

  // All heights 0, no display list. A grid of more than 5000 vertices is a
  // fatal report.
  static HeightMesh* Create(int columns, int rows, float spacing);
  // Height of vertex (r, c) := green of pixel (r + 1, c) / 255 x scale; 0
  // where the picture is too small.
  void LoadHeights(const Texture& texture, float scale);
  void Build();
  void Free();
};

// Unit normal of the triangle (p1 - p2) x (p2 - p3); unchanged when its
// length is 0.
void TriangleNormal(const float p1[3], const float p2[3], const float p3[3], float normal[3]);
