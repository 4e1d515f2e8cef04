// The one shader pair of the layer and where its uniforms live. Compiled
// and linked once at start.
#pragma once

#include <string>

#include "platform/gles3/es3_api.h"

// Attribute locations of the vertex stream.
inline constexpr GLuint kPositionAttribute = 0;  // x y z w in eye space
inline constexpr GLuint kColorAttribute = 1;     // r g b a
inline constexpr GLuint kTexCoordAttribute = 2;  // s t

struct ShaderPair {
  GLuint program = 0;
  GLint projection = -1;  // mat4
  GLint texGen = -1;      // ivec2: s, t generated eye-linear when not 0
  GLint pointSize = -1;   // float, a whole number of pixels
  GLint viewport = -1;    // vec4: x, y, width, height
  GLint snapPoints = -1;  // bool: points are drawn, place them as GL 1.1 does
  GLint texture = -1;     // bool: modulate by the texture on unit 0
};

// Builds the pair on the current context; false with the compiler's or
// linker's message.
bool BuildShaderPair(ShaderPair& pair, std::string& error);
