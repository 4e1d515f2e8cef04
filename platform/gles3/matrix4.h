// 4 x 4 single-precision matrices in GL's column-major order (element
// [column * 4 + row]), the transforms GL 1.1 and GLU build, and the stack
// each matrix mode keeps. Builders compute in double and round once, as a
// matrix handed to GL in doubles is stored in singles.
#pragma once

#include <array>
#include <cstddef>

using Matrix4 = std::array<float, 16>;

Matrix4 IdentityMatrix();
// a * b: b applied first, as GL multiplies the current matrix on the right.
Matrix4 Multiply(const Matrix4& a, const Matrix4& b);
// The matrix applied to (x, y, z, 1).
std::array<float, 4> Transform(const Matrix4& m, float x, float y, float z);
// The matrix applied to (x, y, z, w).
std::array<float, 4> Transform(const Matrix4& m, const float v[4]);

Matrix4 TranslationMatrix(double x, double y, double z);
Matrix4 ScaleMatrix(double x, double y, double z);
// angle in degrees about the axis (x, y, z), normalised first; a zero axis
// gives the identity.
Matrix4 RotationMatrix(double angle, double x, double y, double z);
Matrix4 OrthoMatrix(double left, double right, double bottom, double top, double zNear,
                    double zFar);
// fovy in degrees. Degenerate arguments (zero depth range, aspect or angle)
// give the identity, which leaves the current matrix unchanged.
Matrix4 PerspectiveMatrix(double fovy, double aspect, double zNear, double zFar);
// Eye at eye looking at center, up projected to the view's vertical.
Matrix4 LookAtMatrix(const double eye[3], const double center[3], const double up[3]);

// A matrix mode's stack: the top is the current matrix. Push and Pop past
// the ends do nothing, as GL ignores them with an error the show never reads.
class MatrixStack {
 public:
  static constexpr size_t kDepth = 32;

  MatrixStack() { entries_[0] = IdentityMatrix(); }
  Matrix4& Top() { return entries_[top_]; }
  const Matrix4& Top() const { return entries_[top_]; }
  void Push();
  void Pop();
  size_t Size() const { return top_ + 1; }

 private:
  std::array<Matrix4, kDepth> entries_{};
  size_t top_ = 0;
};
