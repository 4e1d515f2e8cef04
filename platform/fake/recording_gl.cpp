/*
 * Implements a GL that appends each call, as its name, numeric arguments and a pointer, to one
 * file-wide log. Every listed entry gets a generated recorder. glGenTextures, glDeleteTextures and
 * glGenLists get hand-written recorders that hand out increasing names. Resolve maps entry names
 * to recorders, Install loads them and resets the log and counters, and the query functions read
 * the same log.
 */
#include "platform/fake/recording_gl.h"

#include <cstring>
#include <sstream>
#include <tuple>
#include <type_traits>

#include "engine/gl.h"

namespace {

// One log for every recorder and every RecordingGl call.
std::vector<GlCall> log;
// Names start at 1. Install resets these counters; Clear does not.
GLuint nextTexture = 1;
GLuint nextList = 1;

// Counts the const GLfloat* types in a tuple. For example, tuple<GLenum, const GLfloat*> gives 1.
template <typename Arguments>
constexpr int kFloatPointers = 0;
template <typename... Args>
constexpr int kFloatPointers<std::tuple<Args...>> = (0 + ... +
                                                     std::is_same_v<Args, const GLfloat*>);

// counts gives the number of values behind each const GLfloat*, in order;
// next is the index of the next one.
template <typename T>
void Append(GlCall& call, T value, const ValueCounts& counts, int& next) {
  // A float array adds counts.count[next] values as doubles, then moves to the next count; a count
  // of 3 adds three args. Any other pointer is kept only as call.pointer, with the last one kept.
  // Scalars become doubles.
  if constexpr (std::is_same_v<T, const GLfloat*>) {
    for (int i = 0; i < counts.count[next]; ++i) call.args.push_back(value[i]);
    ++next;
  } else if constexpr (std::is_pointer_v<T>) {
    call.pointer = value;
  } else {
    call.args.push_back(static_cast<double>(value));
  }
}

template <typename Result, typename... Args>
Result Record(const char* name, const ValueCounts& counts, std::tuple<Args...> args) {
  GlCall call{name, {}, nullptr};
  int next = 0;
  // The comma fold visits arguments left to right, so next follows the order of the const GLfloat*
  // parameters.
  std::apply([&](auto... values) { (Append(call, values, counts, next), ...); }, args);
  log.push_back(std::move(call));
  // A non-void entry returns its value-initialised result, which is zero.
  if constexpr (!std::is_void_v<Result>) return Result{};
}

// Each recorder reads its value counts from the entry's own parameter text.
#define RECORDER(result, function, entryName, params, args)                         \
  result APIENTRY function params {                                                 \
    static constexpr ValueCounts kCounts = ValueCountsIn(#params);                  \
    static_assert(kCounts.size == kFloatPointers<decltype(std::make_tuple args)>,   \
                  entryName ": give each const GLfloat* its value count, as v[3]"); \
    return Record<result>(entryName, kCounts, std::make_tuple args);                \
  }
// The static_assert compares the number of counts read from the parameter text with the number of
// const GLfloat* arguments. An entry that lacks a count fails to build.
#define GL_FUNCTION(result, name, params, args) \
  RECORDER(result, Record##name, "gl" #name, params, args)
#define GLU_FUNCTION(result, name, params, args) \
  RECORDER(result, RecordGlu##name, "glu" #name, params, args)
#include "engine/gl_functions.inc"
#undef GL_FUNCTION
#undef GLU_FUNCTION
#undef RECORDER

// The entry points whose results or pointed-to values matter to callers.
void APIENTRY RecordGenTexturesStateful(GLsizei n, GLuint* textures) {
  // Logs n, then each name handed out, and keeps the array as the pointer.
  GlCall call{"glGenTextures", {static_cast<double>(n)}, textures};
  for (GLsizei i = 0; i < n; ++i) {
    // Names are consecutive and never reused before Install. For example, two calls with n = 2
    // give 1, 2 and then 3, 4.
    textures[i] = nextTexture++;
    call.args.push_back(textures[i]);
  }
  log.push_back(std::move(call));
}

void APIENTRY RecordDeleteTexturesStateful(GLsizei n, const GLuint* textures) {
  // Deleted names are logged but not returned to the counter.
  GlCall call{"glDeleteTextures", {static_cast<double>(n)}, textures};
  for (GLsizei i = 0; i < n; ++i) call.args.push_back(textures[i]);
  log.push_back(std::move(call));
}

GLuint APIENTRY RecordGenListsStateful(GLsizei range) {
  // Returns the first of range consecutive names and logs (range, first). For example, range 3
  // from 1 returns 1 and leaves the next name at 4.
  const GLuint first = nextList;
  nextList += static_cast<GLuint>(range);
  log.push_back({"glGenLists", {static_cast<double>(range), static_cast<double>(first)}, nullptr});
  return first;
}

}  // namespace

std::string GlCall::ToString() const {
  std::ostringstream out;
  out << name << '(';
  // Prints the arguments comma-separated with the stream's default formatting, as in glColor3f(1,
  // 0.5, 0).
  for (size_t i = 0; i < args.size(); ++i) out << (i ? ", " : "") << args[i];
  out << ')';
  return out.str();
}

void* RecordingGl::Resolve(const char* name) {
  // The hand-written recorders are checked before the generated ones, so they win for these three
  // names.
  if (std::strcmp(name, "glGenTextures") == 0) {
    return reinterpret_cast<void*>(&RecordGenTexturesStateful);
  }
  if (std::strcmp(name, "glDeleteTextures") == 0) {
    return reinterpret_cast<void*>(&RecordDeleteTexturesStateful);
  }
  if (std::strcmp(name, "glGenLists") == 0) {
    return reinterpret_cast<void*>(&RecordGenListsStateful);
  }
#define GL_FUNCTION(result, name_, params, args) \
  if (std::strcmp(name, "gl" #name_) == 0) return reinterpret_cast<void*>(&Record##name_);
#define GLU_FUNCTION(result, name_, params, args) \
  if (std::strcmp(name, "glu" #name_) == 0) return reinterpret_cast<void*>(&RecordGlu##name_);
#include "engine/gl_functions.inc"
#undef GL_FUNCTION
#undef GLU_FUNCTION
  // A name not in the list resolves to null.
  return nullptr;
}

void RecordingGl::Install() {
  // The tables are loaded through Resolve. Resetting the counters makes texture and list names
  // start at 1 again.
  LoadGlFunctions(&RecordingGl::Resolve);
  Clear();
  nextTexture = 1;
  nextList = 1;
}

std::vector<GlCall>& RecordingGl::Log() {
  return log;
}

// Empties the log only; names keep counting from where they were.
void RecordingGl::Clear() {
  log.clear();
}

// Returns copies of the matching calls in log order.
std::vector<GlCall> RecordingGl::Calls(const std::string& name) {
  std::vector<GlCall> matching;
  for (const GlCall& call : log) {
    if (call.name == name) matching.push_back(call);
  }
  return matching;
}

std::vector<std::string> RecordingGl::Names() {
  std::vector<std::string> names;
  names.reserve(log.size());
  for (const GlCall& call : log) names.push_back(call.name);
  return names;
}
