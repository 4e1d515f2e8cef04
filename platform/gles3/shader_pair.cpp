/*
 * Compiles the layer's one vertex and fragment shader, links them into a program and records the
 * program's uniform locations in the ShaderPair. Compile returns 0 with the shader log in error
 * when compilation fails. BuildShaderPair then deletes whatever it has made and returns false, so
 * pair is written only after a successful link. On success the program is left in use with its
 * sampler bound to texture unit 0.
 */
#include "platform/gles3/shader_pair.h"

namespace {

// Vertices arrive in eye space: the modelview is applied as they are given,
// so that draws under different modelviews share one batch. Eye-linear
// texture generation with the default planes takes s from the eye's x and t
// from its y (the planes were given under an identity modelview, so they
// are unchanged in eye space); object-linear coordinates come ready made.
constexpr const char* kVertexSource = R"(#version 300 es
layout(location = 0) in vec4 aEye;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aTexCoord;
uniform mat4 uProjection;
uniform ivec2 uTexGen;
uniform float uPointSize;
uniform vec4 uViewport;
uniform bool uSnapPoints;
out vec4 vColor;
out vec2 vTexCoord;

void main() {
  gl_Position = uProjection * aEye;
  gl_PointSize = uPointSize;
  if (uSnapPoints) {
    // A 1.1 point's square is centred on a pixel centre for odd sizes and a
    // pixel corner for even ones; ES centres it on the vertex itself.
    vec2 window = (gl_Position.xy / gl_Position.w * 0.5 + 0.5) * uViewport.zw + uViewport.xy;
    vec2 centre = mod(uPointSize, 2.0) == 1.0 ? floor(window) + 0.5 : floor(window + 0.5);
    gl_Position.xy = ((centre - uViewport.xy) / uViewport.zw * 2.0 - 1.0) * gl_Position.w;
  }
  vColor = clamp(aColor, 0.0, 1.0);
  vTexCoord = vec2(uTexGen.x != 0 ? aEye.x : aTexCoord.x, uTexGen.y != 0 ? aEye.y : aTexCoord.y);
}
)";

// Modulate mode multiplies the clamped vertex colour by the texel, component by component; with
// uTexture false, the colour passes through unchanged.
constexpr const char* kFragmentSource = R"(#version 300 es
precision highp float;
in vec4 vColor;
in vec2 vTexCoord;
uniform bool uTexture;
uniform sampler2D uSampler;
out vec4 fragColor;

void main() {
  vec4 color = vColor;
  if (uTexture) color *= texture(uSampler, vTexCoord);
  fragColor = color;
}
)";

GLuint Compile(GLenum type, const char* source, std::string& error) {
  const GLuint shader = es3.CreateShader(type);
  es3.ShaderSource(shader, 1, &source, nullptr);
  es3.CompileShader(shader);
  GLint ok = GL_FALSE;
  es3.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok == GL_TRUE) return shader;
  // The zeroed buffer gives a terminated string even for an empty log; longer logs are cut to fit
  // the 1024 bytes.
  char log[1024] = {};
  es3.GetShaderInfoLog(shader, sizeof log, nullptr, log);
  error = std::string(type == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log;
  // A failed shader is deleted here, so the caller owns only the non-zero names this returns.
  es3.DeleteShader(shader);
  return 0;
}

}  // namespace

bool BuildShaderPair(ShaderPair& pair, std::string& error) {
  const GLuint vertex = Compile(GL_VERTEX_SHADER, kVertexSource, error);
  // 0 is never a shader name, so it signals failure, with error already filled.
  if (!vertex) return false;
  const GLuint fragment = Compile(GL_FRAGMENT_SHADER, kFragmentSource, error);
  if (!fragment) {
    es3.DeleteShader(vertex);
    return false;
  }
  const GLuint program = es3.CreateProgram();
  es3.AttachShader(program, vertex);
  es3.AttachShader(program, fragment);
  es3.LinkProgram(program);
  // Deleting after linking only marks the shaders; the linked program keeps working, and the
  // shaders go when the program is deleted.
  es3.DeleteShader(vertex);
  es3.DeleteShader(fragment);
  GLint ok = GL_FALSE;
  es3.GetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok != GL_TRUE) {
    char log[1024] = {};
    es3.GetProgramInfoLog(program, sizeof log, nullptr, log);
    error = std::string("shader link: ") + log;
    es3.DeleteProgram(program);
    return false;
  }
  pair.program = program;
  pair.projection = es3.GetUniformLocation(program, "uProjection");
  pair.texGen = es3.GetUniformLocation(program, "uTexGen");
  pair.pointSize = es3.GetUniformLocation(program, "uPointSize");
  // uViewport is x, y, width, height for point snapping. At window x 10.7, a size 3 point centres
  // at 10.5 and a size 2 point at 11.0.
  pair.viewport = es3.GetUniformLocation(program, "uViewport");
  pair.snapPoints = es3.GetUniformLocation(program, "uSnapPoints");
  pair.texture = es3.GetUniformLocation(program, "uTexture");
  es3.UseProgram(program);
  // Uniform1i acts on the program in use, hence UseProgram first; the sampler location is set only
  // here, because the pair does not record it.
  es3.Uniform1i(es3.GetUniformLocation(program, "uSampler"), 0);
  return true;
}
