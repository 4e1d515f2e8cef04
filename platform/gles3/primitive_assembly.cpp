/*
 * Sorts GL begin modes into point, line and polygon families, with GL_POLYGON and unknown modes in
 * None. IsFrontFacing tells front faces from back faces using clip coordinates, without dividing
 * by w.
 */
#include "platform/gles3/primitive_assembly.h"

PrimitiveFamily FamilyOf(GLenum mode) {
  switch (mode) {
    case GL_POINTS:
      return PrimitiveFamily::Points;
    case GL_LINES:
    case GL_LINE_STRIP:
    case GL_LINE_LOOP:
      return PrimitiveFamily::Lines;
    case GL_TRIANGLES:
    case GL_TRIANGLE_STRIP:
    case GL_TRIANGLE_FAN:
    case GL_QUADS:
    case GL_QUAD_STRIP:
      return PrimitiveFamily::Polygons;
    default:
      return PrimitiveFamily::None;
  }
}

bool IsFrontFacing(const float a[4], const float b[4], const float c[4], GLenum frontFace) {
  // Clip coordinates are x, y, z, w; z plays no part in the winding.
  const double ax = a[0], ay = a[1], aw = a[3];
  const double bx = b[0], by = b[1], bw = b[3];
  const double cx = c[0], cy = c[1], cw = c[3];
  // This is the 3 x 3 determinant of the (x, y, w) rows. For example, a = (0, 0, 1), b = (1, 0, 1)
  // and c = (0, 1, 1) give 1: counter-clockwise.
  const double determinant =
      ax * (by * cw - bw * cy) - ay * (bx * cw - bw * cx) + aw * (bx * cy - by * cx);
  // A zero determinant, from a degenerate triangle, counts as clockwise, so it is front-facing
  // only under GL_CW.
  const bool counterClockwise = determinant > 0;
  return frontFace == GL_CW ? !counterClockwise : counterClockwise;
}
