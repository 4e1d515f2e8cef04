/*
 * While a SkippedDrawing lives, its constructor saves the current gl table in real and swaps in
 * entries. Pixel-touching calls become empty functions. Colour, normal and texture coordinate
 * calls only record their latest value in kept. PushAttrib and PopAttrib first hand kept to real.
 * Every entry not swapped keeps pointing where it did, so state calls still reach the saved table.
 * real and kept belong to the file, so only one instance can work at a time.
 */
#include "runtime/skipped_drawing.h"

#include "engine/gl.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace {

GlFunctions real;  // the table being skipped over, while a SkippedDrawing lives

// The last current values set, not yet handed to the real GL. The colour is
// replayed through the same entry point it came through, so that the GL
// converts it exactly as it would have.
enum class ColourCall { None, Color3f, Color4f, Color4d };
struct KeptValues {
  ColourCall colour = ColourCall::None;
  double rgba[4] = {};
  bool normal = false;
  GLfloat xyz[3] = {};
  bool texCoord = false;
  GLfloat st[2] = {};
};
KeptValues kept;

// Replays each recorded value through real in a fixed order: colour, then normal, then texture
// coordinate. Anything never set is skipped (None or false). It then clears kept, so a second call
// sends nothing.
void HandOver() {
  switch (kept.colour) {
    case ColourCall::None:
      break;
    case ColourCall::Color3f:
      // Only three components go out here; the alpha of 1 that KeepColor3f stored is not passed.
      real.Color3f(static_cast<GLfloat>(kept.rgba[0]), static_cast<GLfloat>(kept.rgba[1]),
                   static_cast<GLfloat>(kept.rgba[2]));
      break;
    case ColourCall::Color4f:
      real.Color4f(static_cast<GLfloat>(kept.rgba[0]), static_cast<GLfloat>(kept.rgba[1]),
                   static_cast<GLfloat>(kept.rgba[2]), static_cast<GLfloat>(kept.rgba[3]));
      break;
    case ColourCall::Color4d:
      real.Color4d(kept.rgba[0], kept.rgba[1], kept.rgba[2], kept.rgba[3]);
      break;
  }
  if (kept.normal) real.Normal3f(kept.xyz[0], kept.xyz[1], kept.xyz[2]);
  if (kept.texCoord) real.TexCoord2f(kept.st[0], kept.st[1]);
  // Because kept is cleared, a push and then a pop with nothing set in between replay the values
  // only once.
  kept = {};
}

// [SECTION] dropped
void APIENTRY SkipClear(GLbitfield mask) {}
void APIENTRY SkipFinish() {}
void APIENTRY SkipReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format,
                             GLenum type, GLvoid* pixels) {}
void APIENTRY SkipBegin(GLenum mode) {}
void APIENTRY SkipEnd() {}
void APIENTRY SkipVertex2f(GLfloat x, GLfloat y) {}
void APIENTRY SkipVertex3f(GLfloat x, GLfloat y, GLfloat z) {}
void APIENTRY SkipVertex3fv(const GLfloat v[3]) {}
void APIENTRY SkipVertex3d(GLdouble x, GLdouble y, GLdouble z) {}
void APIENTRY SkipCopyTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset,
                                    GLint x, GLint y, GLsizei width, GLsizei height) {}
void APIENTRY SkipCallList(GLuint list) {}

// [SECTION] kept aside
void KeepColour(ColourCall call, double r, double g, double b, double a) {
  kept.colour = call;
  kept.rgba[0] = r;
  kept.rgba[1] = g;
  kept.rgba[2] = b;
  kept.rgba[3] = a;
}
void APIENTRY KeepColor3f(GLfloat r, GLfloat g, GLfloat b) {
  KeepColour(ColourCall::Color3f, r, g, b, 1);
}
void APIENTRY KeepColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
  KeepColour(ColourCall::Color4f, r, g, b, a);
}
void APIENTRY KeepColor4d(GLdouble r, GLdouble g, GLdouble b, GLdouble a) {
  KeepColour(ColourCall::Color4d, r, g, b, a);
}
// Each call overwrites the last. A strip of 42 vertices, each with its own normal, yields one real
// Normal3f call.
void APIENTRY KeepNormal3f(GLfloat x, GLfloat y, GLfloat z) {
  kept.normal = true;
  kept.xyz[0] = x;
  kept.xyz[1] = y;
  kept.xyz[2] = z;
}
void APIENTRY KeepNormal3fv(const GLfloat v[3]) {
  KeepNormal3f(v[0], v[1], v[2]);
}
void APIENTRY KeepTexCoord2f(GLfloat s, GLfloat t) {
  kept.texCoord = true;
  kept.st[0] = s;
  kept.st[1] = t;
}

// [SECTION] the attribute stack saves and restores the current values
void APIENTRY HandOverPushAttrib(GLbitfield mask) {
  // Flushing before the push puts the latest values in the saved record. Flushing before the pop
  // leaves kept empty, so the destructor cannot overwrite what the pop restored.
  HandOver();
  real.PushAttrib(mask);
}
void APIENTRY HandOverPopAttrib() {
  HandOver();
  real.PopAttrib();
}

}  // namespace

SkippedDrawing::SkippedDrawing() {
  // Whatever table is in gl now is the one restored later and replayed into. Resetting kept drops
  // values left over from an earlier instance.
  real = gl;
  kept = {};
  gl.Clear = SkipClear;
  gl.Finish = SkipFinish;
  gl.ReadPixels = SkipReadPixels;
  gl.Begin = SkipBegin;
  gl.End = SkipEnd;
  gl.Vertex2f = SkipVertex2f;
  gl.Vertex3f = SkipVertex3f;
  gl.Vertex3fv = SkipVertex3fv;
  gl.Vertex3d = SkipVertex3d;
  gl.CopyTexSubImage2D = SkipCopyTexSubImage2D;
  gl.CallList = SkipCallList;
  gl.Color3f = KeepColor3f;
  gl.Color4f = KeepColor4f;
  gl.Color4d = KeepColor4d;
  gl.Normal3f = KeepNormal3f;
  gl.Normal3fv = KeepNormal3fv;
  gl.TexCoord2f = KeepTexCoord2f;
  gl.PushAttrib = HandOverPushAttrib;
  gl.PopAttrib = HandOverPopAttrib;
}

SkippedDrawing::~SkippedDrawing() {
  // HandOver writes through real, not gl, so the values reach the saved table either way.
  gl = real;
  HandOver();
}
