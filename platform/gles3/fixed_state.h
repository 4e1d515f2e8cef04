// The GL 1.1 state the layer keeps on the client side, at its 1.1 defaults,
// and what PushAttrib/PopAttrib save and bring back per attribute group.
//
// Groups kept: current (colour, texture coordinates, normal), viewport,
// transform (matrix mode), enable, colour buffer (blending, clear colour),
// depth buffer, polygon (culling, winding, polygon modes), lighting (shade
// model), line, point and texture (enable, binding, generation). The other
// groups hold nothing this layer draws with, so their bits restore nothing.
#pragma once

#include <GL/gl.h>

#include <array>
#include <cstddef>

// The part of the fixed state that a draw uses as it stands. Each draw
// keeps a copy, so that a change after its Begin/End never reaches it.
struct DrawState {
  bool operator==(const DrawState&) const = default;

  // viewport
  std::array<GLint, 4> viewport{0, 0, 0, 0};
  // colour buffer
  bool blend = false;
  GLenum blendSource = GL_ONE;
  GLenum blendDestination = GL_ZERO;
  // depth buffer
  bool depthTest = false;
  GLenum depthFunc = GL_LESS;
  bool depthMask = true;
  // polygon
  bool cullFace = false;
  GLenum cullMode = GL_BACK;
  GLenum frontFace = GL_CCW;
  // line
  float lineWidth = 1;
};

struct FixedState {
  bool operator==(const FixedState&) const = default;

  DrawState draw;
  // current
  std::array<float, 4> color{1, 1, 1, 1};
  std::array<float, 2> texCoord{0, 0};
  std::array<float, 3> normal{0, 0, 1};
  // transform
  GLenum matrixMode = GL_MODELVIEW;
  // colour buffer
  std::array<float, 4> clearColor{0, 0, 0, 0};
  // depth buffer
  float clearDepth = 1;
  // polygon
  GLenum polygonFront = GL_FILL;
  GLenum polygonBack = GL_FILL;
  // lighting
  GLenum shadeModel = GL_SMOOTH;
  // point
  float pointSize = 1;
  // texture
  bool texture2D = false;
  GLuint boundTexture = 0;
  bool generateS = false;
  bool generateT = false;
  GLenum generateModeS = GL_EYE_LINEAR;
  GLenum generateModeT = GL_EYE_LINEAR;
};

// Copies into current the groups of saved that mask names.
void RestoreAttributes(FixedState& current, const FixedState& saved, GLbitfield mask);

// PushAttrib's stack. Pushes past the depth and pops of an empty stack do
// nothing, as GL ignores them with an error the show never reads.
class AttributeStack {
 public:
  static constexpr size_t kDepth = 16;

  void Push(const FixedState& state, GLbitfield mask);
  void Pop(FixedState& state);
  size_t Size() const { return size_; }

 private:
  struct Entry {
    FixedState saved;
    GLbitfield mask = 0;
  };
  std::array<Entry, kDepth> entries_{};
  size_t size_ = 0;
};
