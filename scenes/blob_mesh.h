// The wobbling blob: a sphere-like surface of radius 0.4 bent by four
// travelling cosine waves, rebuilt from CurrentMs on request and drawn in two
// passes (the current beat picture, then the flare added on top, projected by
// texture-coordinate generation). Also the small 3-vector operations its
// normals need.
//
// The grid lives in two global arrays filled by UpdateBlob and read by
// DrawBlobMesh; nothing here allocates or creates GL objects.
#pragma once

#include <cstdint>

// Single precision, as GL takes it (glVertex3fv / glNormal3fv read x, y, z).
struct Vec3 {
  float x;
  float y;
  float z;
};

Vec3 VecSub(Vec3 a, Vec3 b);
float VecLength(Vec3 v);
Vec3 VecCross(Vec3 a, Vec3 b);
// v / |v|; a vector of length exactly 0 comes back unchanged (as zero), so a
// collapsed neighbourhood yields a zero normal rather than NaNs.
Vec3 VecNormalize(Vec3 v);

// Grid resolution: points at parameters i / 20, j / 20 for i, j = 0..20, plus
// one extra ring (-1 and 21) that exists only to give every drawn vertex the
// neighbours its normal is taken from.
inline constexpr int kBlobSteps = 20;
inline constexpr int kBlobPointSide = kBlobSteps + 3;   // -1..21
inline constexpr int kBlobNormalSide = kBlobSteps + 1;  // 0..20

// Stored with an offset of one: point [i][j] is BlobPoints[i + 1][j + 1].
extern Vec3 BlobPoints[kBlobPointSide][kBlobPointSide];
extern Vec3 BlobNormals[kBlobNormalSide][kBlobNormalSide];

// Point [i][j] for i, j in -1..21.
inline Vec3& BlobPointAt(int i, int j) {
  return BlobPoints[i + 1][j + 1];
}

// One surface point at parameters (u, w) for the current CurrentMs. Double
// precision inside; the modulation factor is rounded to single before use.
// Depth (z) carries no modulation: the waves bend the blob in x and y only.
Vec3 BlobPoint(float u, float w);
// Unit normal at grid point [i][j] (0..20) from its four neighbours in the
// current BlobPoints.
Vec3 BlobNormal(int i, int j);
// Refills every point (extra ring included) and then every normal.
void UpdateBlob();
// 20 quad strips of 20 quads with texture coordinates and normals; no state.
void DrawBlobMesh();
// The picture pass (current beat picture, white) and the additive flare pass.
// Texturing shows only if the caller enabled GL_TEXTURE_2D. Leaves the blend
// function additive and texture-coordinate generation off.
void DrawBlob();
