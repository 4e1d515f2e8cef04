// How GL 1.1 breaks the vertices of one Begin/End into what it rasterises.
//
// Polygons (triangles, strips, fans, quads, quad strips) become triangles
// that keep the winding of the polygon they came from; a quad a b c d is cut
// along a-c, as Mesa's 1.1 rasteriser cuts it, which decides how colours
// are interpolated across it. Each triangle names the polygon's vertex whose
// colour flat shading uses, and its edge flags say which of its sides are
// sides of that polygon: the inner diagonal of a quad is not, so polygon
// mode GL_LINE draws a quad's four sides and GL_POINT its four corners
// (corner i is drawn with side i).
//
// Lines (lines, strips, loops) become segments, points stay points. A mode
// this layer does not draw (GL_POLYGON) yields nothing.
#pragma once

#include <GL/gl.h>

#include <cstddef>
#include <cstdint>

struct AssembledTriangle {
  uint32_t corner[3];
  uint8_t edges;       // bit i: the side corner[i] -> corner[(i + 1) % 3] is a polygon side
  uint32_t provoking;  // the vertex whose colour flat shading gives the polygon
};

enum class PrimitiveFamily { Points, Lines, Polygons, None };

PrimitiveFamily FamilyOf(GLenum mode);

// Calls visit(const AssembledTriangle&) for each triangle of count vertices
// in mode, in GL's order.
template <typename Visit>
void ForEachTriangle(GLenum mode, size_t count, Visit&& visit) {
  constexpr uint8_t kAll = 0b111;
  const auto n = static_cast<uint32_t>(count);
  switch (mode) {
    case GL_TRIANGLES:
      for (uint32_t i = 0; i + 2 < n; i += 3) {
        visit(AssembledTriangle{{i, i + 1, i + 2}, kAll, i + 2});
      }
      break;
    case GL_TRIANGLE_STRIP:
      // Every other triangle swaps its first two corners to keep the winding.
      for (uint32_t i = 0; i + 2 < n; ++i) {
        visit(i % 2 == 0 ? AssembledTriangle{{i, i + 1, i + 2}, kAll, i + 2}
                         : AssembledTriangle{{i + 1, i, i + 2}, kAll, i + 2});
      }
      break;
    case GL_TRIANGLE_FAN:
      for (uint32_t i = 1; i + 1 < n; ++i) visit(AssembledTriangle{{0, i, i + 1}, kAll, i + 1});
      break;
    case GL_QUADS:
      // Quad a b c d: (a b c) and (a c d); flat shading takes d.
      for (uint32_t i = 0; i + 3 < n; i += 4) {
        visit(AssembledTriangle{{i, i + 1, i + 2}, 0b011, i + 3});
        visit(AssembledTriangle{{i, i + 2, i + 3}, 0b110, i + 3});
      }
      break;
    case GL_QUAD_STRIP:
      // Quad i is 2i, 2i+1, 2i+3, 2i+2 in order; flat shading takes 2i+3.
      for (uint32_t i = 0; i + 3 < n; i += 2) {
        visit(AssembledTriangle{{i, i + 1, i + 3}, 0b011, i + 3});
        visit(AssembledTriangle{{i, i + 3, i + 2}, 0b110, i + 3});
      }
      break;
    default:
      break;
  }
}

// Calls visit(uint32_t from, uint32_t to) for each segment of count vertices
// in mode (GL_LINES, GL_LINE_STRIP, GL_LINE_LOOP).
template <typename Visit>
void ForEachSegment(GLenum mode, size_t count, Visit&& visit) {
  const auto n = static_cast<uint32_t>(count);
  switch (mode) {
    case GL_LINES:
      for (uint32_t i = 0; i + 1 < n; i += 2) visit(i, i + 1);
      break;
    case GL_LINE_STRIP:
    case GL_LINE_LOOP:
      for (uint32_t i = 0; i + 1 < n; ++i) visit(i, i + 1);
      if (mode == GL_LINE_LOOP && n > 1) visit(n - 1, 0);
      break;
    default:
      break;
  }
}

// True when the triangle with these clip coordinates (x, y, w of each
// corner) is front-facing for frontFace (GL_CCW or GL_CW). The sign of the
// homogeneous determinant is the winding of the triangle's visible part on
// screen, also when a corner lies behind the eye.
bool IsFrontFacing(const float a[4], const float b[4], const float c[4], GLenum frontFace);
