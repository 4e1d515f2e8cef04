#include "scenes/blob_mesh.h"

#include <cmath>
#include <numbers>

#include "engine/brdTexture.h"
#include "engine/gl.h"
#include "scenes/scene_common.h"
#include "show/carried_state.h"
#include "show/show_objects.h"
#include "show/show_state.h"

Vec3 BlobPoints[kBlobPointSide][kBlobPointSide];
Vec3 BlobNormals[kBlobNormalSide][kBlobNormalSide];

namespace {

// The radius is a single-precision constant; widened, it is 0.4000000059604645.
constexpr float kBlobRadius = 0.4f;

// Rebuilt from CurrentMs before every use today; carried all the same, so
// that a drawing that one day reads last frame's shape still seeks exactly.
const Carried carriedPoints(BlobPoints);
const Carried carriedNormals(BlobNormals);

}  // namespace

Vec3 VecSub(Vec3 a, Vec3 b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}

float VecLength(Vec3 v) {
  // Products of singles are exact in double; one rounding at the end.
  const double x = v.x, y = v.y, z = v.z;
  return static_cast<float>(std::sqrt(x * x + y * y + z * z));
}

Vec3 VecCross(Vec3 a, Vec3 b) {
  const double ax = a.x, ay = a.y, az = a.z;
  const double bx = b.x, by = b.y, bz = b.z;
  return {static_cast<float>(ay * bz - az * by), static_cast<float>(az * bx - ax * bz),
          static_cast<float>(ax * by - ay * bx)};
}

Vec3 VecNormalize(Vec3 v) {
  const float length = VecLength(v);
  if (length == 0.0f) return v;
  return {v.x / length, v.y / length, v.z / length};
}

Vec3 BlobPoint(float u, float w) {
  constexpr double pi = std::numbers::pi;
  const double t = CurrentMs / 2000.0;
  const double uu = u, ww = w;
  // Between -1/3 and 7/3; rounded to single as the shape stores it.
  const float m =
      static_cast<float>((std::cos(4 * pi * uu + 6.5 * t) + std::cos(6 * pi * uu + 7.5 * t) +
                          std::cos(4 * pi * ww + 8.5 * t) + std::cos(6 * pi * ww + 9.5 * t) + 3) /
                         3);
  const double r = kBlobRadius;
  const double latitude = 2 * pi * uu;
  const double longitude = 2 * pi * ww;
  return {static_cast<float>(r * m * std::cos(latitude) * std::cos(longitude)),
          static_cast<float>(r * m * std::sin(latitude)),
          static_cast<float>(r * std::cos(latitude) * std::sin(longitude))};
}

Vec3 BlobNormal(int i, int j) {
  return VecNormalize(VecCross(VecSub(BlobPointAt(i + 1, j), BlobPointAt(i - 1, j)),
                               VecSub(BlobPointAt(i, j + 1), BlobPointAt(i, j - 1))));
}

void UpdateBlob() {
  // The extra ring first: the normals below read it.
  for (int i = -1; i <= kBlobSteps + 1; ++i) {
    for (int j = -1; j <= kBlobSteps + 1; ++j) {
      BlobPointAt(i, j) = BlobPoint(static_cast<float>(i / 20.0), static_cast<float>(j / 20.0));
    }
  }
  for (int i = 0; i <= kBlobSteps; ++i) {
    for (int j = 0; j <= kBlobSteps; ++j) BlobNormals[i][j] = BlobNormal(i, j);
  }
}

void DrawBlobMesh() {
  for (int i = 0; i < kBlobSteps; ++i) {
    gl.Begin(GL_QUAD_STRIP);
    for (int j = 0; j <= kBlobSteps; ++j) {
      gl.TexCoord2f(static_cast<GLfloat>(i / 20.0), static_cast<GLfloat>(j / 20.0));
      gl.Normal3fv(&BlobNormals[i][j].x);
      gl.Vertex3fv(&BlobPointAt(i, j).x);
      gl.TexCoord2f(static_cast<GLfloat>((i + 1) / 20.0), static_cast<GLfloat>(j / 20.0));
      gl.Normal3fv(&BlobNormals[i + 1][j].x);
      gl.Vertex3fv(&BlobPointAt(i + 1, j).x);
    }
    gl.End();
  }
}

void DrawBlob() {
  gl.Color4f(1, 1, 1, 1);
  gl.BindTexture(GL_TEXTURE_2D, CurrentBeatPicture()->TextureId);
  DrawBlobMesh();

  // Generation modes and planes stay at GL's defaults (eye-linear s from eye
  // x, t from eye y): the flare is fixed on screen while the blob moves
  // through it, and it replaces the mesh's own coordinates.
  gl.Enable(GL_TEXTURE_GEN_S);
  gl.Enable(GL_TEXTURE_GEN_T);
  gl.BlendFunc(GL_SRC_ALPHA, GL_ONE);
  gl.Color4f(1, 1, 1, 1);
  gl.BindTexture(GL_TEXTURE_2D, TexFlare->TextureId);
  DrawBlobMesh();
  gl.Disable(GL_TEXTURE_GEN_S);
  gl.Disable(GL_TEXTURE_GEN_T);
}
