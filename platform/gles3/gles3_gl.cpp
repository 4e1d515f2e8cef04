/*
 * Serves the engine's GL 1.1 and GLU entry points on OpenGL ES 3.0 through one Gles3Layer held in
 * a global. Immediate-mode vertices go to eye space as they are given. At End they are assembled
 * into triangles, lines or points and appended to a client-side stream, each with a snapshot of
 * the state it needs. Flush uploads the stream to one buffer and draws each run of equal primitive
 * and state, sending the context only the settings that changed. Most calls update client-side
 * state or matrix stacks; while a display list compiles they are taped instead and later replayed
 * by CallList through the same methods. Texture edits, clears and reads flush first.
 */
#include "platform/gles3/gles3_gl.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include "platform/gles3/display_lists.h"
#include "platform/gles3/es3_api.h"
#include "platform/gles3/fixed_state.h"
#include "platform/gles3/matrix4.h"
#include "platform/gles3/primitive_assembly.h"
#include "platform/gles3/shader_pair.h"
#include "platform/gles3/texture_images.h"

namespace {

// [SECTION] what is collected between flushes

// Positions are in eye space: the modelview is applied as a vertex is
// given, so that a batch is not cut at every matrix change.
struct Vertex {
  // Eye position with w, bound to kPositionAttribute; the projection reaches the shader separately
  // as a uniform.
  float eye[4];
  // The current colour when the vertex was given; under flat shading Append overwrites it with the
  // provoking vertex's colour.
  float color[4];
  float texCoord[2];
};

// Everything a draw depends on, fixed when its Begin/End ended: the fixed
// state's draw part as it stood, and what follows from the rest of it.
struct AppliedState {
  DrawState draw;
  // The projection top at End. Positions already carry the modelview, so this is the only matrix
  // that travels with a draw.
  Matrix4 projection{};
  GLuint texture = 0;       // 0: untextured
  bool eyeLinearS = false;  // texture coordinates generated from the eye position
  bool eyeLinearT = false;
  // Already rounded to whole pixels, at least one, by CurrentAppliedState.
  float pointSize = 1;

  // End compares with the last snapshot, so consecutive Begin/End pairs with unchanged state share
  // one index.
  bool operator==(const AppliedState&) const = default;
};

// A run of consecutive stream vertices drawn with one primitive and one state. Append extends the
// last run while both match.
struct DrawCommand {
  GLenum primitive;  // GL_TRIANGLES, GL_LINES or GL_POINTS
  uint32_t state;    // index into the flush's states
  // Index of the run's first vertex in stream_, which is also its place in the uploaded buffer.
  GLint first;
  GLsizei count;
};

// Tells whether a triangle with this facing is dropped. Any mode other than front or back culls
// both faces.
bool IsCulled(bool front, GLenum cullMode) {
  switch (cullMode) {
    case GL_FRONT:
      return front;
    case GL_BACK:
      return !front;
    default:
      return true;  // GL_FRONT_AND_BACK
  }
}

// Nesting limit of CallList, as in GL 1.1.
constexpr int kMaxListNesting = 64;
// Capacity reserved for stream_ at Start (65536 vertices); the vector still grows past it.
constexpr size_t kInitialStreamVertices = 1 << 16;

// [SECTION] the layer

class Gles3Layer {
 public:
  // Loads the ES table, builds the shader, and sets up the single vertex array and buffer. On
  // failure it returns false with error filled in.
  bool Start(const GlResolver& resolve, int width, int height, std::string& error);
  void Stop();
  void Flush();

  // Entry points of the table, named as in the list of entry points.
  void Clear(GLbitfield mask);
  void ClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a);
  void ClearDepth(GLclampd depth);
  void Viewport(GLint x, GLint y, GLsizei width, GLsizei height);
  // Goes through SetCapability, so while a list compiles the call is taped.
  void Enable(GLenum cap) { SetCapability(cap, true); }
  void Disable(GLenum cap) { SetCapability(cap, false); }
  void BlendFunc(GLenum sfactor, GLenum dfactor);
  void DepthFunc(GLenum func);
  void DepthMask(GLboolean flag);
  void ShadeModel(GLenum mode);
  void Hint(GLenum, GLenum) {}  // ES 3.0 always interpolates with perspective
  void PolygonMode(GLenum face, GLenum mode);
  void CullFace(GLenum mode);
  void FrontFace(GLenum mode);
  void LineWidth(GLfloat width);
  void PointSize(GLfloat size);
  void PushAttrib(GLbitfield mask);
  void PopAttrib();
  void Finish();
  void ReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
                  GLvoid* pixels);
  void PixelStorei(GLenum pname, GLint param);

  void MatrixMode(GLenum mode);
  void LoadIdentity();
  void PushMatrix();
  void PopMatrix();
  void Translatef(GLfloat x, GLfloat y, GLfloat z) { MultiplyCurrent(TranslationMatrix(x, y, z)); }
  void Rotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) {
    MultiplyCurrent(RotationMatrix(angle, x, y, z));
  }
  void Scalef(GLfloat x, GLfloat y, GLfloat z) { MultiplyCurrent(ScaleMatrix(x, y, z)); }
  void Ortho(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble zNear,
             GLdouble zFar) {
    MultiplyCurrent(OrthoMatrix(left, right, bottom, top, zNear, zFar));
  }

  void Begin(GLenum mode);
  void End();
  // z is 0, as for glVertex2f.
  void Vertex2f(GLfloat x, GLfloat y) { AddVertex(x, y, 0); }
  void Vertex3f(GLfloat x, GLfloat y, GLfloat z) { AddVertex(x, y, z); }
  void Vertex3fv(const GLfloat* v) { AddVertex(v[0], v[1], v[2]); }
  void Vertex3d(GLdouble x, GLdouble y, GLdouble z) {
    AddVertex(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
  }
  void Normal3f(GLfloat x, GLfloat y, GLfloat z);
  void Normal3fv(const GLfloat* v) { Normal3f(v[0], v[1], v[2]); }
  void TexCoord2f(GLfloat s, GLfloat t);
  void Color3f(GLfloat r, GLfloat g, GLfloat b) { Color4f(r, g, b, 1); }
  void Color4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a);
  void Color4d(GLdouble r, GLdouble g, GLdouble b, GLdouble a) {
    Color4f(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b),
            static_cast<float>(a));
  }
  void TexGeni(GLenum coord, GLenum pname, GLint param);

  void GenTextures(GLsizei n, GLuint* textures);
  void DeleteTextures(GLsizei n, const GLuint* textures);
  void BindTexture(GLenum target, GLuint texture);
  void TexImage2D(GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height,
                  GLint border, GLenum format, GLenum type, const GLvoid* pixels);
  void TexParameteri(GLenum target, GLenum pname, GLint param);
  void CopyTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x, GLint y,
                         GLsizei width, GLsizei height);

  // Not taped: names are reserved at once even while a list compiles, which is why Compiling looks
  // its list up by name.
  GLuint GenLists(GLsizei range) { return lists_.Reserve(range); }
  // Runs at once, also while a list compiles; deleting the list being compiled empties what was
  // taped so far.
  void DeleteLists(GLuint list, GLsizei range) { lists_.Delete(list, range); }
  void NewList(GLuint list, GLenum mode);
  void EndList() { lists_.EndCompiling(); }
  void CallList(GLuint list);

  void Perspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar) {
    MultiplyCurrent(PerspectiveMatrix(fovy, aspect, zNear, zFar));
  }
  // Packs the arguments into arrays for LookAtMatrix and composes the result into the current
  // matrix.
  void LookAt(GLdouble eyeX, GLdouble eyeY, GLdouble eyeZ, GLdouble centerX, GLdouble centerY,
              GLdouble centerZ, GLdouble upX, GLdouble upY, GLdouble upZ) {
    const double eye[3] = {eyeX, eyeY, eyeZ};
    const double center[3] = {centerX, centerY, centerZ};
    const double up[3] = {upX, upY, upZ};
    MultiplyCurrent(LookAtMatrix(eye, center, up));
  }
  GLint Build2DMipmaps(GLenum target, GLint components, GLint width, GLint height, GLenum format,
                       GLenum type, const void* data);

 private:
  // While a list is compiled, a call is recorded (and, in compile-and-execute
  // mode, also run). Returns true when the caller must not run it now.
  template <typename Call>
  bool Recorded(Call&& call) {
    // Looked up on every call, because reserving names can move the lists.
    DisplayList* list = lists_.Compiling();
    if (!list) return false;
    // The op refers to its closure by index, so Replay runs closures and vertex-data ops in one
    // taped order.
    list->ops.push_back(
        ListOp{ListOp::Kind::Other, 0, {}, static_cast<uint32_t>(list->others.size())});
    list->others.emplace_back(std::forward<Call>(call));
    // In GL_COMPILE mode the caller only tapes the call; in compile-and-execute mode it also runs
    // it.
    return !compileAndExecute_;
  }
  // Stores vertex-data calls compactly in the op, and tracks the strip being compiled for
  // JoinedStrip. Returns true when the caller must not run the call.
  bool RecordedOp(ListOp::Kind kind, GLenum mode, float a, float b, float c, float d);
  bool JoinedStrip(GLenum mode);

  void SetCapability(GLenum cap, bool on);
  MatrixStack& CurrentStack();
  void MultiplyCurrent(const Matrix4& m);
  void AddVertex(float x, float y, float z);
  void AssemblePolygons(uint32_t state);
  // Adds a vertex to the stream; with flat shading it takes the colour of
  // the primitive's deciding vertex.
  void Append(GLenum primitive, uint32_t state, const Vertex& vertex, const Vertex& provoking);
  // The snapshot of what a draw needs, taken at End.
  AppliedState CurrentAppliedState() const;
  void Apply(const AppliedState& s, GLenum primitive);
  // Flushes, then binds state_.boundTexture on the context before a texture edit.
  void BindForEdit();
  void UploadLevel(GLint level, int width, int height, int components, const uint8_t* pixels);
  void Replay(const DisplayList& list);

  ShaderPair shader_;
  GLuint vertexArray_ = 0;
  GLuint vertexBuffer_ = 0;
  // Size of the buffer's store, grown to the largest flush so far.
  size_t bufferBytes_ = 0;

  FixedState state_;
  AttributeStack attributes_;
  MatrixStack modelview_;
  MatrixStack projection_;
  MatrixStack textureMatrix_;  // kept for MatrixMode(GL_TEXTURE); not drawn with
  // The pack and unpack alignments the caller asked for. The context keeps 1, as Start set it, and
  // the layer lays out rows with these values itself.
  GLint packAlignment_ = 4;
  GLint unpackAlignment_ = 4;

  // Set only between Begin and End outside compiling; vertices given otherwise are dropped.
  bool inBegin_ = false;
  GLenum mode_ = 0;
  std::vector<Vertex> primitive_;           // the open Begin/End
  std::vector<std::array<float, 4>> clip_;  // its clip coordinates, for polygon modes
  std::vector<Vertex> stream_;              // since the last flush
  // Runs into stream_, in call order.
  std::vector<DrawCommand> commands_;
  // The distinct snapshots of this flush, indexed by DrawCommand::state.
  std::vector<AppliedState> states_;

  AppliedState applied_;  // what the context is set to, once appliedKnown_
  bool appliedKnown_ = false;
  // The last value sent to the shader's snapPoints uniform: whether the current draw is of points.
  bool snapPoints_ = false;
  GLuint esTexture_ = 0;  // the context's binding on unit 0

  DisplayListStore lists_;
  // The mode of the list being compiled, read by Recorded and RecordedOp.
  bool compileAndExecute_ = false;
  GLenum compiledMode_ = 0;        // of the list's last Begin
  uint32_t compiledVertices_ = 0;  // since then, repeats included
  // Set by JoinedStrip so that the next taped vertex is taped twice.
  bool repeatNextVertex_ = false;
  // Depth of CallList replays in progress, capped at kMaxListNesting.
  int listNesting_ = 0;

  std::vector<uint8_t> pixels_;  // read-back and upload scratch
  // The current and next mipmap level for Build2DMipmaps, swapped at each halving.
  std::vector<uint8_t> level_;
  std::vector<uint8_t> nextLevel_;
};

// The layer every entry point calls; null until StartGles3Layer succeeds.
std::unique_ptr<Gles3Layer> layer;

// [SECTION] start, stop, flush

bool Gles3Layer::Start(const GlResolver& resolve, int width, int height, std::string& error) {
  // On a missing entry nothing else is created, and error names the first missing function.
  if (const char* missing = LoadEs3Functions(resolve)) {
    error = std::string("OpenGL ES 3.0 entry point missing: ") + missing;
    return false;
  }
  if (!BuildShaderPair(shader_, error)) return false;
  // One vertex array and one buffer serve every draw and stay bound; Flush's BufferData relies on
  // this GL_ARRAY_BUFFER binding.
  es3.GenVertexArrays(1, &vertexArray_);
  es3.BindVertexArray(vertexArray_);
  es3.GenBuffers(1, &vertexBuffer_);
  es3.BindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
  // The three attributes interleave in Vertex: the stride is sizeof(Vertex), which is 40 bytes for
  // 4 + 4 + 2 floats, and each pointer is the field's offset.
  const auto stride = static_cast<GLsizei>(sizeof(Vertex));
  es3.EnableVertexAttribArray(kPositionAttribute);
  es3.VertexAttribPointer(kPositionAttribute, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(Vertex, eye)));
  es3.EnableVertexAttribArray(kColorAttribute);
  es3.VertexAttribPointer(kColorAttribute, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(Vertex, color)));
  es3.EnableVertexAttribArray(kTexCoordAttribute);
  es3.VertexAttribPointer(kTexCoordAttribute, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(Vertex, texCoord)));
  // Only unit 0 is used, and esTexture_ mirrors its binding.
  es3.ActiveTexture(GL_TEXTURE0);
  // Uploads and read-backs go through packed scratch rows of the layer.
  es3.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  es3.PixelStorei(GL_PACK_ALIGNMENT, 1);

  // GL 1.1's initial viewport covers the whole window.
  state_.draw.viewport = {0, 0, width, height};
  stream_.reserve(kInitialStreamVertices);
  // Clears once to opaque black, then masks alpha writes off. Draws then never change the alpha of
  // 1 written here and by Clear.
  es3.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  es3.ClearColor(0, 0, 0, 1);
  es3.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  es3.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
  return true;
}

void Gles3Layer::Stop() {
  es3.DeleteBuffers(1, &vertexBuffer_);
  es3.DeleteVertexArrays(1, &vertexArray_);
  es3.DeleteProgram(shader_.program);
}

void Gles3Layer::Flush() {
  // stream_ only gains vertices together with a command, so returning here loses nothing.
  if (commands_.empty()) return;
  const size_t bytes = stream_.size() * sizeof(Vertex);
  // Orphan the store so that the driver need not wait for the last flush's
  // draws; it only grows, to the largest flush of the show.
  if (bytes > bufferBytes_) bufferBytes_ = bytes;
  es3.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bufferBytes_), nullptr, GL_STREAM_DRAW);
  // Only this flush's bytes are written; the rest of a larger store stays unused.
  es3.BufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), stream_.data());
  // Commands run in recorded order, so blending sees draws in call order. Apply sends only what
  // changed since the previous command.
  for (const DrawCommand& command : commands_) {
    Apply(states_[command.state], command.primitive);
    es3.DrawArrays(command.primitive, command.first, command.count);
  }
  // The indices in states_ hold only within one flush, so all three vectors are cleared together.
  stream_.clear();
  commands_.clear();
  states_.clear();
}

// [SECTION] state

void Gles3Layer::Apply(const AppliedState& s, GLenum primitive) {
  // Until the first Apply nothing about the context is known, so every setting is sent once.
  const bool all = !appliedKnown_;
  AppliedState& a = applied_;
  const auto toggle = [](GLenum cap, bool on) { on ? es3.Enable(cap) : es3.Disable(cap); };
  // The viewport goes both to the context and to a shader uniform.
  if (all || s.draw.viewport != a.draw.viewport) {
    const auto& v = s.draw.viewport;
    es3.Viewport(v[0], v[1], v[2], v[3]);
    es3.Uniform4f(shader_.viewport, static_cast<float>(v[0]), static_cast<float>(v[1]),
                  static_cast<float>(v[2]), static_cast<float>(v[3]));
  }
  const bool points = primitive == GL_POINTS;
  // Tracked apart from applied_ because it depends on the primitive, not on the snapshot.
  if (all || points != snapPoints_) {
    es3.Uniform1i(shader_.snapPoints, points);
    snapPoints_ = points;
  }
  if (all || s.draw.blend != a.draw.blend) toggle(GL_BLEND, s.draw.blend);
  if (all || s.draw.blendSource != a.draw.blendSource ||
      s.draw.blendDestination != a.draw.blendDestination) {
    es3.BlendFunc(s.draw.blendSource, s.draw.blendDestination);
  }
  if (all || s.draw.depthTest != a.draw.depthTest) toggle(GL_DEPTH_TEST, s.draw.depthTest);
  if (all || s.draw.depthFunc != a.draw.depthFunc) es3.DepthFunc(s.draw.depthFunc);
  if (all || s.draw.depthMask != a.draw.depthMask) es3.DepthMask(s.draw.depthMask);
  if (all || s.draw.cullFace != a.draw.cullFace) toggle(GL_CULL_FACE, s.draw.cullFace);
  if (all || s.draw.cullMode != a.draw.cullMode) es3.CullFace(s.draw.cullMode);
  if (all || s.draw.frontFace != a.draw.frontFace) es3.FrontFace(s.draw.frontFace);
  if (all || s.draw.lineWidth != a.draw.lineWidth) es3.LineWidth(s.draw.lineWidth);
  if (all || s.pointSize != a.pointSize) es3.Uniform1f(shader_.pointSize, s.pointSize);
  // The uniform only says whether to sample. Untextured draws leave the context's binding alone,
  // so it need not be rebound later.
  if (all || (s.texture != 0) != (a.texture != 0)) es3.Uniform1i(shader_.texture, s.texture != 0);
  // Compared with esTexture_ rather than applied_, because BindForEdit and DeleteTextures also
  // change the binding.
  if (s.texture != 0 && s.texture != esTexture_) {
    es3.BindTexture(GL_TEXTURE_2D, s.texture);
    esTexture_ = s.texture;
  }
  if (all || s.eyeLinearS != a.eyeLinearS || s.eyeLinearT != a.eyeLinearT) {
    es3.Uniform2i(shader_.texGen, s.eyeLinearS, s.eyeLinearT);
  }
  if (all || s.projection != a.projection) {
    es3.UniformMatrix4fv(shader_.projection, 1, GL_FALSE, s.projection.data());
  }
  // From here on applied_ mirrors the context. Clear keeps its depthMask in step, the only
  // applied_ field changed outside Apply.
  applied_ = s;
  appliedKnown_ = true;
}

AppliedState Gles3Layer::CurrentAppliedState() const {
  const FixedState& f = state_;
  AppliedState s;
  // Only the projection is captured; the modelview is already in the vertices.
  s.projection = projection_.Top();
  s.draw = f.draw;
  // Texture 0 has no image: GL 1.1 draws as if texturing were off.
  s.texture = f.texture2D ? f.boundTexture : 0;
  s.eyeLinearS = f.generateS && f.generateModeS == GL_EYE_LINEAR;
  s.eyeLinearT = f.generateT && f.generateModeT == GL_EYE_LINEAR;
  // Sizes of 1.1 points without smoothing are whole pixels, at least one.
  s.pointSize = std::max(1.0f, std::floor(f.pointSize + 0.5f));
  return s;
}

void Gles3Layer::SetCapability(GLenum cap, bool on) {
  // Taped as a closure that calls this method again when the list is replayed.
  if (Recorded([this, cap, on] { SetCapability(cap, on); })) return;
  switch (cap) {
    case GL_BLEND:
      state_.draw.blend = on;
      break;
    case GL_DEPTH_TEST:
      state_.draw.depthTest = on;
      break;
    case GL_CULL_FACE:
      state_.draw.cullFace = on;
      break;
    case GL_TEXTURE_2D:
      state_.texture2D = on;
      break;
    case GL_TEXTURE_GEN_S:
      state_.generateS = on;
      break;
    case GL_TEXTURE_GEN_T:
      state_.generateT = on;
      break;
    default:
      break;  // nothing the layer draws with
  }
}

void Gles3Layer::ClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a) {
  if (Recorded([=, this] { ClearColor(r, g, b, a); })) return;
  // Only kept here; Clear sends it, with alpha forced to 1.
  state_.clearColor = {r, g, b, a};
}

void Gles3Layer::ClearDepth(GLclampd depth) {
  if (Recorded([=, this] { ClearDepth(depth); })) return;
  // Sent to the context by Clear.
  state_.clearDepth = static_cast<float>(depth);
}

void Gles3Layer::Viewport(GLint x, GLint y, GLsizei width, GLsizei height) {
  if (Recorded([=, this] { Viewport(x, y, width, height); })) return;
  // Takes effect in the next End's snapshot; queued draws keep their own viewport.
  state_.draw.viewport = {x, y, width, height};
}

void Gles3Layer::BlendFunc(GLenum sfactor, GLenum dfactor) {
  if (Recorded([=, this] { BlendFunc(sfactor, dfactor); })) return;
  state_.draw.blendSource = sfactor;
  state_.draw.blendDestination = dfactor;
}

void Gles3Layer::DepthFunc(GLenum func) {
  if (Recorded([=, this] { DepthFunc(func); })) return;
  state_.draw.depthFunc = func;
}

void Gles3Layer::DepthMask(GLboolean flag) {
  if (Recorded([=, this] { DepthMask(flag); })) return;
  // Any nonzero GLboolean counts as true.
  state_.draw.depthMask = flag != GL_FALSE;
}

void Gles3Layer::ShadeModel(GLenum mode) {
  if (Recorded([=, this] { ShadeModel(mode); })) return;
  // Read by Append as End assembles, so the mode in force at End decides the colours.
  state_.shadeModel = mode;
}

void Gles3Layer::PolygonMode(GLenum face, GLenum mode) {
  if (Recorded([=, this] { PolygonMode(face, mode); })) return;
  // GL_FRONT_AND_BACK sets both faces; each test leaves out only the other single face.
  if (face != GL_BACK) state_.polygonFront = mode;
  if (face != GL_FRONT) state_.polygonBack = mode;
}

void Gles3Layer::CullFace(GLenum mode) {
  if (Recorded([=, this] { CullFace(mode); })) return;
  state_.draw.cullMode = mode;
}

void Gles3Layer::FrontFace(GLenum mode) {
  if (Recorded([=, this] { FrontFace(mode); })) return;
  state_.draw.frontFace = mode;
}

void Gles3Layer::LineWidth(GLfloat width) {
  if (Recorded([=, this] { LineWidth(width); })) return;
  state_.draw.lineWidth = width;
}

void Gles3Layer::PointSize(GLfloat size) {
  if (Recorded([=, this] { PointSize(size); })) return;
  // Rounded when the snapshot is taken at End.
  state_.pointSize = size;
}

void Gles3Layer::PushAttrib(GLbitfield mask) {
  if (Recorded([=, this] { PushAttrib(mask); })) return;
  // Saves the whole FixedState, and the mask decides what Pop brings back; the matrix stacks are
  // not saved.
  attributes_.Push(state_, mask);
}

void Gles3Layer::PopAttrib() {
  if (Recorded([this] { PopAttrib(); })) return;
  // Restores into state_ directly; draws that have already ended keep their snapshots.
  attributes_.Pop(state_);
}

void Gles3Layer::TexGeni(GLenum coord, GLenum pname, GLint param) {
  if (Recorded([=, this] { TexGeni(coord, pname, param); })) return;
  // Only the mode: the planes stay at their defaults, and sphere mapping is
  // not drawn.
  if (pname != GL_TEXTURE_GEN_MODE || (param != GL_EYE_LINEAR && param != GL_OBJECT_LINEAR)) {
    return;
  }
  // Coordinates other than S and T are ignored.
  if (coord == GL_S) state_.generateModeS = static_cast<GLenum>(param);
  if (coord == GL_T) state_.generateModeT = static_cast<GLenum>(param);
}

// [SECTION] frame operations

void Gles3Layer::Clear(GLbitfield mask) {
  if (Recorded([=, this] { Clear(mask); })) return;
  // Queued draws reach the context before the clear, so the clear covers only them.
  Flush();
  // The depth mask applies to clears as to draws.
  es3.DepthMask(state_.draw.depthMask);
  // Keeps applied_ in step with the context, so Apply neither resends nor skips the mask.
  applied_.draw.depthMask = state_.draw.depthMask;
  const auto& c = state_.clearColor;
  // Alpha always clears to 1, which the alpha write mask then preserves.
  es3.ClearColor(c[0], c[1], c[2], 1);
  es3.ClearDepthf(state_.clearDepth);
  es3.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  // Only colour and depth are cleared; any other bit in mask is dropped.
  es3.Clear(mask & (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT));
  es3.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
}

void Gles3Layer::Finish() {
  // Queued draws must reach the context before waiting on it.
  Flush();
  es3.Finish();
}

void Gles3Layer::PixelStorei(GLenum pname, GLint param) {
  // Not taped and not sent to the context; other pnames are ignored.
  if (pname == GL_PACK_ALIGNMENT) packAlignment_ = param;
  if (pname == GL_UNPACK_ALIGNMENT) unpackAlignment_ = param;
}

void Gles3Layer::ReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format,
                            GLenum type, GLvoid* pixels) {
  // SourceBytesPerPixel gives 0 for a format that is not converted, and the call then does
  // nothing.
  const int bytes = SourceBytesPerPixel(format);
  if (type != GL_UNSIGNED_BYTE || bytes == 0 || width <= 0 || height <= 0) return;
  // The read must see the queued draws.
  Flush();
  // ES 3.0 reads RGBA bytes everywhere; other layouts are made here.
  const size_t count = static_cast<size_t>(width) * height;
  // The scratch buffer only grows.
  if (pixels_.size() < count * 4) pixels_.resize(count * 4);
  es3.ReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels_.data());
  const size_t align = static_cast<size_t>(packAlignment_ > 0 ? packAlignment_ : 1);
  // The caller's rows are padded to packAlignment_. For example, width 3 in RGB is 9 bytes, which
  // rounds up to 12 at alignment 4.
  const size_t rowBytes = (static_cast<size_t>(width) * bytes + align - 1) / align * align;
  auto* out = static_cast<uint8_t*>(pixels);
  for (GLsizei row = 0; row < height; ++row) {
    const uint8_t* source = &pixels_[static_cast<size_t>(row) * width * 4];
    uint8_t* target = out + row * rowBytes;
    for (GLsizei i = 0; i < width; ++i, source += 4, target += bytes) {
      // GL_BGRA_EXT swaps red and blue; only 4-byte formats take alpha.
      const bool swapped = format == GL_BGRA_EXT;
      target[0] = source[swapped ? 2 : 0];
      target[1] = source[1];
      target[2] = source[swapped ? 0 : 2];
      if (bytes == 4) target[3] = source[3];
    }
  }
}

// [SECTION] matrices

MatrixStack& Gles3Layer::CurrentStack() {
  // GL_MODELVIEW and any unknown mode use the modelview stack.
  switch (state_.matrixMode) {
    case GL_PROJECTION:
      return projection_;
    case GL_TEXTURE:
      return textureMatrix_;
    default:
      return modelview_;
  }
}

void Gles3Layer::MatrixMode(GLenum mode) {
  if (Recorded([=, this] { MatrixMode(mode); })) return;
  state_.matrixMode = mode;
}

void Gles3Layer::LoadIdentity() {
  if (Recorded([this] { LoadIdentity(); })) return;
  // Acts on the stack that MatrixMode selects when this runs, which for a taped call is at replay.
  CurrentStack().Top() = IdentityMatrix();
}

void Gles3Layer::PushMatrix() {
  if (Recorded([this] { PushMatrix(); })) return;
  CurrentStack().Push();
}

void Gles3Layer::PopMatrix() {
  if (Recorded([this] { PopMatrix(); })) return;
  CurrentStack().Pop();
}

void Gles3Layer::MultiplyCurrent(const Matrix4& m) {
  // m is copied into the closure, so the list replays the same transform.
  if (Recorded([=, this] { MultiplyCurrent(m); })) return;
  Matrix4& top = CurrentStack().Top();
  top = Multiply(top, m);
}

// [SECTION] immediate mode

bool Gles3Layer::RecordedOp(ListOp::Kind kind, GLenum mode, float a, float b, float c, float d) {
  DisplayList* list = lists_.Compiling();
  if (!list) return false;
  const ListOp op{kind, mode, {a, b, c, d}, 0};
  list->ops.push_back(op);
  // Begin resets the vertex count that JoinedStrip checks for evenness.
  if (kind == ListOp::Kind::Begin) {
    compiledMode_ = mode;
    compiledVertices_ = 0;
  } else if (kind == ListOp::Kind::Vertex) {
    ++compiledVertices_;
    // After a join the first vertex is taped twice. If strip A ends with b and strip B starts with
    // c d, the tape reads ... b b c c d, and the count stays even for a further join.
    if (repeatNextVertex_) {
      list->ops.push_back(op);
      ++compiledVertices_;
      repeatNextVertex_ = false;
    }
  }
  return !compileAndExecute_;
}

// The GL 1.1 path the show is measured against compiles a list's
// back-to-back triangle strips into one strip, joined by repeating the last
// vertex of the first and the first of the second. The joining triangles
// have no area, but with polygon mode GL_LINE their sides are drawn: the
// rows where two strips meet and the strips' end sides come out brighter.
// The same is done here, for strips of an even count (which the join keeps
// in winding), so that a wireframe of a compiled mesh looks the same.
bool Gles3Layer::JoinedStrip(GLenum mode) {
  // Begin calls this only while a list compiles, so Compiling is not null.
  std::vector<ListOp>& ops = lists_.Compiling()->ops;
  // Joins only in GL_COMPILE mode, only when this Begin directly follows the End of a strip with
  // an even, nonzero vertex count.
  if (compileAndExecute_ || mode != GL_TRIANGLE_STRIP || compiledMode_ != GL_TRIANGLE_STRIP ||
      ops.size() < 2 || ops.back().kind != ListOp::Kind::End || compiledVertices_ == 0 ||
      compiledVertices_ % 2 != 0) {
    return false;
  }
  // Removing that End merges the two strips into one Begin/End; the new Begin is never taped.
  ops.pop_back();
  // The strip's nonzero count guarantees a vertex op exists before the removed End.
  const auto last = std::find_if(ops.rbegin(), ops.rend(),
                                 [](const ListOp& op) { return op.kind == ListOp::Kind::Vertex; });
  ops.push_back(*last);
  ++compiledVertices_;
  repeatNextVertex_ = true;
  return true;
}

void Gles3Layer::Begin(GLenum mode) {
  // JoinedStrip must run before RecordedOp, which would otherwise tape a new Begin.
  if (lists_.Compiling() && JoinedStrip(mode)) return;
  if (RecordedOp(ListOp::Kind::Begin, mode, 0, 0, 0, 0)) return;
  inBegin_ = true;
  mode_ = mode;
  primitive_.clear();
}

void Gles3Layer::AddVertex(float x, float y, float z) {
  // Taped vertices keep object coordinates; the modelview applies when they are replayed.
  if (RecordedOp(ListOp::Kind::Vertex, 0, x, y, z, 0)) return;
  if (!inBegin_) return;
  // Applying the modelview now keeps later matrix changes in the same flush from reaching this
  // vertex.
  const auto eye = Transform(modelview_.Top(), x, y, z);
  const auto& c = state_.color;
  // Object-linear generation with the default planes: s = x, t = y.
  const bool objectS = state_.generateS && state_.generateModeS == GL_OBJECT_LINEAR;
  const bool objectT = state_.generateT && state_.generateModeT == GL_OBJECT_LINEAR;
  // Eye-linear generation is left to the shader through the eyeLinear flags.
  const float s = objectS ? x : state_.texCoord[0];
  const float t = objectT ? y : state_.texCoord[1];
  primitive_.push_back(Vertex{{eye[0], eye[1], eye[2], eye[3]}, {c[0], c[1], c[2], c[3]}, {s, t}});
}

void Gles3Layer::Normal3f(GLfloat x, GLfloat y, GLfloat z) {
  if (RecordedOp(ListOp::Kind::Normal, 0, x, y, z, 0)) return;
  // Kept only: vertices carry no normal.
  state_.normal = {x, y, z};
}

void Gles3Layer::TexCoord2f(GLfloat s, GLfloat t) {
  if (RecordedOp(ListOp::Kind::TexCoord, 0, s, t, 0, 0)) return;
  state_.texCoord = {s, t};
}

void Gles3Layer::Color4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
  if (RecordedOp(ListOp::Kind::Color, 0, r, g, b, a)) return;
  state_.color = {r, g, b, a};
}

void Gles3Layer::Append(GLenum primitive, uint32_t state, const Vertex& vertex,
                        const Vertex& provoking) {
  // A new run starts when the primitive or the state changes. Two triangles with the same state
  // extend one run to 6 vertices.
  if (commands_.empty() || commands_.back().primitive != primitive ||
      commands_.back().state != state) {
    commands_.push_back(DrawCommand{primitive, state, static_cast<GLint>(stream_.size()), 0});
  }
  stream_.push_back(vertex);
  // Flat shading is resolved here by copying the provoking vertex's colour.
  if (state_.shadeModel == GL_FLAT) {
    std::copy(std::begin(provoking.color), std::end(provoking.color), stream_.back().color);
  }
  ++commands_.back().count;
}

void Gles3Layer::End() {
  if (RecordedOp(ListOp::Kind::End, 0, 0, 0, 0, 0)) return;
  // An End without a Begin is ignored.
  if (!inBegin_) return;
  inBegin_ = false;
  // An empty Begin/End adds no snapshot.
  if (primitive_.empty()) return;

  const AppliedState current = CurrentAppliedState();
  if (states_.empty() || !(states_.back() == current)) states_.push_back(current);
  const auto state = static_cast<uint32_t>(states_.size() - 1);

  switch (FamilyOf(mode_)) {
    case PrimitiveFamily::Points:
      for (const Vertex& v : primitive_) Append(GL_POINTS, state, v, v);
      break;
    case PrimitiveFamily::Lines:
      // Each segment goes out as a GL_LINES pair. Its end vertex provokes, so under flat shading
      // both vertices take the end's colour.
      ForEachSegment(mode_, primitive_.size(), [&](uint32_t from, uint32_t to) {
        Append(GL_LINES, state, primitive_[from], primitive_[to]);
        Append(GL_LINES, state, primitive_[to], primitive_[to]);
      });
      break;
    case PrimitiveFamily::Polygons:
      AssemblePolygons(state);
      break;
    // Modes that FamilyOf does not place draw nothing.
    case PrimitiveFamily::None:
      break;
  }
}

// Filled polygons go to the rasteriser as triangles. With a polygon mode of
// lines or points, facing is decided here, per triangle, from the clip
// coordinates, and each polygon side or corner is sent as a line or point.
void Gles3Layer::AssemblePolygons(uint32_t state) {
  // With both faces filled, culling is left to the context's GL_CULL_FACE, which Apply sets.
  if (state_.polygonFront == GL_FILL && state_.polygonBack == GL_FILL) {
    ForEachTriangle(mode_, primitive_.size(), [&](const AssembledTriangle& triangle) {
      const Vertex& provoking = primitive_[triangle.provoking];
      for (uint32_t corner : triangle.corner) {
        Append(GL_TRIANGLES, state, primitive_[corner], provoking);
      }
    });
    return;
  }
  // Clip coordinates give the winding from which facing is decided here.
  clip_.resize(primitive_.size());
  for (size_t i = 0; i < primitive_.size(); ++i) {
    clip_[i] = Transform(projection_.Top(), primitive_[i].eye);
  }
  ForEachTriangle(mode_, primitive_.size(), [&](const AssembledTriangle& triangle) {
    const uint32_t* corner = triangle.corner;
    const bool front = IsFrontFacing(clip_[corner[0]].data(), clip_[corner[1]].data(),
                                     clip_[corner[2]].data(), state_.draw.frontFace);
    // Culled here because these triangles may leave as lines or points, which the context does not
    // cull as triangles.
    if (state_.draw.cullFace && IsCulled(front, state_.draw.cullMode)) return;
    // The faces may differ, for example front filled and back drawn as lines.
    const GLenum mode = front ? state_.polygonFront : state_.polygonBack;
    const Vertex& provoking = primitive_[triangle.provoking];
    for (int i = 0; i < 3; ++i) {
      if (mode == GL_FILL) {
        Append(GL_TRIANGLES, state, primitive_[corner[i]], provoking);
      } else if (triangle.edges & (1 << i)) {
        if (mode == GL_LINE) {
          Append(GL_LINES, state, primitive_[corner[i]], provoking);
          Append(GL_LINES, state, primitive_[corner[(i + 1) % 3]], provoking);
        } else {
          Append(GL_POINTS, state, primitive_[corner[i]], provoking);
        }
      }
    }
  });
}

// [SECTION] textures

void Gles3Layer::BindForEdit() {
  // Queued draws may sample the texture about to change, so they are flushed first.
  Flush();
  if (esTexture_ != state_.boundTexture) {
    es3.BindTexture(GL_TEXTURE_2D, state_.boundTexture);
    esTexture_ = state_.boundTexture;
  }
}

void Gles3Layer::GenTextures(GLsizei n, GLuint* textures) {
  // Not taped; the names come from the ES context itself.
  es3.GenTextures(n, textures);
}

void Gles3Layer::DeleteTextures(GLsizei n, const GLuint* textures) {
  // Queued draws may still use the textures being deleted.
  Flush();
  es3.DeleteTextures(n, textures);
  for (GLsizei i = 0; i < n; ++i) {
    // A deleted texture's binding reverts to 0, in both GLs.
    if (textures[i] == state_.boundTexture) state_.boundTexture = 0;
    if (textures[i] == esTexture_) esTexture_ = 0;
  }
}

void Gles3Layer::BindTexture(GLenum target, GLuint texture) {
  if (Recorded([=, this] { BindTexture(target, texture); })) return;
  // Records the binding only. The context is bound later by Apply or BindForEdit, and other
  // targets are ignored.
  if (target == GL_TEXTURE_2D) state_.boundTexture = texture;
}

void Gles3Layer::UploadLevel(GLint level, int width, int height, int components,
                             const uint8_t* pixels) {
  // Three components upload as RGB8, any other count as RGBA8.
  const GLenum format = components == 3 ? GL_RGB : GL_RGBA;
  es3.TexImage2D(GL_TEXTURE_2D, level, components == 3 ? GL_RGB8 : GL_RGBA8, width, height, 0,
                 format, GL_UNSIGNED_BYTE, pixels);
}

// Uploads are run when called, also while a list is compiled: the layer
// keeps no copy of the pixels.
void Gles3Layer::TexImage2D(GLenum target, GLint level, GLint internalformat, GLsizei width,
                            GLsizei height, GLint, GLenum format, GLenum type,
                            const GLvoid* pixels) {
  // Only 2D byte images are handled; anything else is ignored.
  if (target != GL_TEXTURE_2D || type != GL_UNSIGNED_BYTE) return;
  BindForEdit();
  const int components = ComponentsOf(internalformat);
  // With null pixels, or a format that is not converted, the level is allocated without contents.
  if (pixels && SourceBytesPerPixel(format) != 0) {
    // Repacks into pixels_ with packed rows, reading the source at the caller's unpack alignment.
    ConvertPixels(static_cast<const uint8_t*>(pixels), width, height, format, unpackAlignment_,
                  components, pixels_);
    UploadLevel(level, width, height, components, pixels_.data());
  } else {
    UploadLevel(level, width, height, components, nullptr);
  }
}

void Gles3Layer::TexParameteri(GLenum target, GLenum pname, GLint param) {
  // Unlike TexImage2D, this is taped, so it runs only at replay in GL_COMPILE mode.
  if (Recorded([=, this] { TexParameteri(target, pname, param); })) return;
  BindForEdit();
  // GL 1.1's GL_CLAMP has no ES counterpart; edge clamping is the nearest.
  if (param == GL_CLAMP) param = GL_CLAMP_TO_EDGE;
  es3.TexParameteri(target, pname, param);
}

void Gles3Layer::CopyTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset,
                                   GLint x, GLint y, GLsizei width, GLsizei height) {
  if (Recorded(
          [=, this] { CopyTexSubImage2D(target, level, xoffset, yoffset, x, y, width, height); })) {
    return;
  }
  BindForEdit();
  es3.CopyTexSubImage2D(target, level, xoffset, yoffset, x, y, width, height);
}

GLint Gles3Layer::Build2DMipmaps(GLenum target, GLint components, GLint width, GLint height,
                                 GLenum format, GLenum type, const void* data) {
  if (target != GL_TEXTURE_2D || type != GL_UNSIGNED_BYTE || width < 1 || height < 1 ||
      SourceBytesPerPixel(format) == 0) {
    // Returns an error code instead of uploading, as gluBuild2DMipmaps does; 0 means success.
    return GL_INVALID_ENUM;
  }
  BindForEdit();
  const int count = ComponentsOf(components);
  ConvertPixels(static_cast<const uint8_t*>(data), width, height, format, unpackAlignment_, count,
                level_);
  // Levels halve from a power-of-two base.
  int w = PowerOfTwoBelow(width), h = PowerOfTwoBelow(height);
  // The base is rescaled only when a side changed.
  if (w != width || h != height) {
    ScaleImage(level_, width, height, count, w, h, nextLevel_);
    level_.swap(nextLevel_);
  }
  // Halves until the level is 1x1. A 4x2 base uploads 4x2, 2x1 and 1x1 as levels 0 to 2.
  for (GLint level = 0;; ++level) {
    UploadLevel(level, w, h, count, level_.data());
    if (w == 1 && h == 1) break;
    HalveImage(level_, w, h, count, nextLevel_);
    level_.swap(nextLevel_);
    w = w > 1 ? w / 2 : 1;
    h = h > 1 ? h / 2 : 1;
  }
  return 0;
}

// [SECTION] display lists

void Gles3Layer::NewList(GLuint list, GLenum mode) {
  // Starting a list empties it and resets the strip-joining state, so a join never spans two
  // lists.
  lists_.StartCompiling(list);
  compileAndExecute_ = mode == GL_COMPILE_AND_EXECUTE;
  compiledMode_ = 0;
  compiledVertices_ = 0;
  repeatNextVertex_ = false;
}

void Gles3Layer::CallList(GLuint list) {
  if (Recorded([=, this] { CallList(list); })) return;
  const DisplayList* found = lists_.Find(list);
  // Unknown names, and replays nested 64 deep, are skipped; this also ends a list that calls
  // itself.
  if (!found || listNesting_ >= kMaxListNesting) return;
  ++listNesting_;
  Replay(*found);
  --listNesting_;
}

// Replays through the same methods as direct calls, so replayed calls meet the current Begin state
// and any compiling list.
void Gles3Layer::Replay(const DisplayList& list) {
  for (const ListOp& op : list.ops) {
    const float* v = op.value;
    switch (op.kind) {
      case ListOp::Kind::Begin:
        Begin(op.mode);
        break;
      case ListOp::Kind::End:
        End();
        break;
      case ListOp::Kind::Vertex:
        AddVertex(v[0], v[1], v[2]);
        break;
      case ListOp::Kind::Color:
        Color4f(v[0], v[1], v[2], v[3]);
        break;
      case ListOp::Kind::TexCoord:
        TexCoord2f(v[0], v[1]);
        break;
      case ListOp::Kind::Normal:
        Normal3f(v[0], v[1], v[2]);
        break;
      case ListOp::Kind::Other:
        // Runs the taped closure, which calls the same member with the arguments it captured.
        list.others[op.other]();
        break;
    }
  }
}

// [SECTION] the table's entry points

// The optional entries (pixel buffer objects for the capture's read-back)
// are not offered: their users fall back to plain reads.
namespace entry {
// Optional entries expand to nothing, so Gles3ProcAddress gives null for them.
#define GL_OPTIONAL_FUNCTION(result, name, params, args)
// Each GL entry forwards its arguments to the member of the same name; it may be called only while
// the layer is started.
#define GL_FUNCTION(result, name, params, args) \
  result APIENTRY name params {                 \
    return layer->name args;                    \
  }
// GLU entries take a Glu prefix, so names such as Perspective stay apart from GL ones.
#define GLU_FUNCTION(result, name, params, args) \
  result APIENTRY Glu##name params {             \
    return layer->name args;                     \
  }
#include "engine/gl_functions.inc"
#undef GL_OPTIONAL_FUNCTION
#undef GL_FUNCTION
#undef GLU_FUNCTION
}  // namespace entry

}  // namespace

// layer is set only after Start succeeds; on failure the new object is destroyed and layer is left
// as it was.
bool StartGles3Layer(const GlResolver& resolveEs3, int width, int height, std::string& error) {
  auto started = std::make_unique<Gles3Layer>();
  if (!started->Start(resolveEs3, width, height, error)) return false;
  layer = std::move(started);
  return true;
}

void StopGles3Layer() {
  // Does nothing when the layer is not started.
  if (!layer) return;
  layer->Stop();
  layer.reset();
}

bool Gles3LayerStarted() {
  return layer != nullptr;
}

// Maps a full gl- or glu-prefixed name to its entry by string comparison; unknown and optional
// names give null.
void* Gles3ProcAddress(const char* name) {
#define GL_OPTIONAL_FUNCTION(result, function, params, args)
#define GL_FUNCTION(result, function, params, args) \
  if (std::strcmp(name, "gl" #function) == 0) return reinterpret_cast<void*>(&entry::function);
#define GLU_FUNCTION(result, function, params, args) \
  if (std::strcmp(name, "glu" #function) == 0)       \
    return reinterpret_cast<void*>(&entry::Glu##function);
#include "engine/gl_functions.inc"
#undef GL_OPTIONAL_FUNCTION
#undef GL_FUNCTION
#undef GLU_FUNCTION
  return nullptr;
}

void FlushGles3Layer() {
  if (layer) layer->Flush();
}
