/*
 * Builds the GL 1.1 and GLU transforms as row-major double tables, which FromRows rounds once into
 * column-major floats. Multiply composes the matrices and Transform applies them to points.
 * LookAtMatrix reuses Multiply and TranslationMatrix, so it first moves the eye to the origin and
 * then rotates. MatrixStack's Push copies the top up one slot, so edits after a push change only
 * the copy, and Pop brings back the matrix beneath.
 */
#include "platform/gles3/matrix4.h"

#include <cmath>
#include <numbers>

namespace {

// Builds column-major from rows written as they read on paper.
Matrix4 FromRows(const double rows[4][4]) {
  Matrix4 m{};
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      // Row r, column c lands at c * 4 + r, so a translation's x in rows[0][3] becomes element 12.
      m[column * 4 + row] = static_cast<float>(rows[row][column]);
    }
  }
  return m;
}

void Normalise(double v[3]) {
  const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // A zero vector is left as it is rather than divided by zero; in LookAtMatrix, eye equal to
  // center or up parallel to the view gives zero rows.
  if (length == 0) return;
  for (int i = 0; i < 3; ++i) v[i] /= length;
}

// out must not alias a or b: out[0] is written before a and b are read again for out[1].
void Cross(const double a[3], const double b[3], double out[3]) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

}  // namespace

Matrix4 IdentityMatrix() {
  Matrix4 m{};
  m[0] = m[5] = m[10] = m[15] = 1;
  return m;
}

Matrix4 Multiply(const Matrix4& a, const Matrix4& b) {
  Matrix4 m{};
  for (int column = 0; column < 4; ++column) {
    for (int row = 0; row < 4; ++row) {
      float sum = 0;
      // Element (row, column) is a's row dotted with b's column; a's row is read with stride 4
      // because storage is column-major.
      for (int k = 0; k < 4; ++k) sum += a[k * 4 + row] * b[column * 4 + k];
      m[column * 4 + row] = sum;
    }
  }
  return m;
}

std::array<float, 4> Transform(const Matrix4& m, float x, float y, float z) {
  std::array<float, 4> out{};
  for (int row = 0; row < 4; ++row) {
    // Elements 12 to 15 hold the translation, added with w taken as 1: TranslationMatrix(2, 0, 0)
    // maps (1, 1, 1) to (3, 1, 1, 1).
    out[row] = m[row] * x + m[4 + row] * y + m[8 + row] * z + m[12 + row];
  }
  return out;
}

std::array<float, 4> Transform(const Matrix4& m, const float v[4]) {
  std::array<float, 4> out{};
  for (int row = 0; row < 4; ++row) {
    out[row] = m[row] * v[0] + m[4 + row] * v[1] + m[8 + row] * v[2] + m[12 + row] * v[3];
  }
  return out;
}

Matrix4 TranslationMatrix(double x, double y, double z) {
  const double rows[4][4] = {{1, 0, 0, x}, {0, 1, 0, y}, {0, 0, 1, z}, {0, 0, 0, 1}};
  return FromRows(rows);
}

Matrix4 ScaleMatrix(double x, double y, double z) {
  const double rows[4][4] = {{x, 0, 0, 0}, {0, y, 0, 0}, {0, 0, z, 0}, {0, 0, 0, 1}};
  return FromRows(rows);
}

Matrix4 RotationMatrix(double angle, double x, double y, double z) {
  double axis[3] = {x, y, z};
  // Without this early return, Normalise would leave the axis at zero and the rows would reduce to
  // c times the identity, which scales instead of rotating.
  if (x == 0 && y == 0 && z == 0) return IdentityMatrix();
  Normalise(axis);
  // For angle 90 about (0, 0, 1): c = 0, s = 1, d = 1, so the top rows become (0, -1, 0) and (1,
  // 0, 0), which turns x into y.
  const double radians = angle * std::numbers::pi / 180;
  const double c = std::cos(radians), s = std::sin(radians), d = 1 - c;
  const double ax = axis[0], ay = axis[1], az = axis[2];
  const double rows[4][4] = {{ax * ax * d + c, ax * ay * d - az * s, ax * az * d + ay * s, 0},
                             {ay * ax * d + az * s, ay * ay * d + c, ay * az * d - ax * s, 0},
                             {az * ax * d - ay * s, az * ay * d + ax * s, az * az * d + c, 0},
                             {0, 0, 0, 1}};
  return FromRows(rows);
}

Matrix4 OrthoMatrix(double left, double right, double bottom, double top, double zNear,
                    double zFar) {
  const double w = right - left, h = top - bottom, d = zFar - zNear;
  // The negated z row sends eye z = -zNear to -1 and z = -zFar to 1, because GL looks down -z.
  const double rows[4][4] = {{2 / w, 0, 0, -(right + left) / w},
                             {0, 2 / h, 0, -(top + bottom) / h},
                             {0, 0, -2 / d, -(zFar + zNear) / d},
                             {0, 0, 0, 1}};
  return FromRows(rows);
}

Matrix4 PerspectiveMatrix(double fovy, double aspect, double zNear, double zFar) {
  // Halving and the conversion to radians happen in one step (pi / 360); f is the cotangent of the
  // half angle, so fovy 90 gives f = 1.
  const double half = fovy * std::numbers::pi / 360;
  const double depth = zFar - zNear;
  const double sine = std::sin(half);
  if (depth == 0 || sine == 0 || aspect == 0) return IdentityMatrix();
  const double f = std::cos(half) / sine;
  // The last row puts -z into w, so the later divide by w shrinks distant points.
  const double rows[4][4] = {{f / aspect, 0, 0, 0},
                             {0, f, 0, 0},
                             {0, 0, -(zFar + zNear) / depth, -2 * zNear * zFar / depth},
                             {0, 0, -1, 0}};
  return FromRows(rows);
}

Matrix4 LookAtMatrix(const double eye[3], const double center[3], const double up[3]) {
  double forward[3] = {center[0] - eye[0], center[1] - eye[1], center[2] - eye[2]};
  Normalise(forward);
  double side[3], upward[3];
  Cross(forward, up, side);
  Normalise(side);
  // side and forward are unit vectors at right angles, so their cross product is already unit
  // length and needs no Normalise.
  Cross(side, forward, upward);
  const double rows[4][4] = {{side[0], side[1], side[2], 0},
                             {upward[0], upward[1], upward[2], 0},
                             {-forward[0], -forward[1], -forward[2], 0},
                             {0, 0, 0, 1}};
  // The translation is on the right, so it applies first: the eye moves to the origin before the
  // rotation turns the view.
  return Multiply(FromRows(rows), TranslationMatrix(-eye[0], -eye[1], -eye[2]));
}

void MatrixStack::Push() {
  // Indices run from 0 to kDepth - 1, so at most 31 pushes above the base entry take effect.
  if (top_ + 1 >= kDepth) return;
  entries_[top_ + 1] = entries_[top_];
  ++top_;
}

void MatrixStack::Pop() {
  // The base entry is never popped, so Top always has a matrix to return.
  if (top_ > 0) --top_;
}
