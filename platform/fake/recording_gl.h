// The recording GL: every entry point of engine/gl_functions.inc appends its
// name and arguments to a log instead of drawing. Tests run engine objects and
// scenes against it and compare the calls with what the code must do.
//
// Arguments are kept as doubles (enums, integers and floats alike). A pointer
// to floats is logged as its values, as many as the entry's array bound in
// gl_functions.inc says (glVertex3fv's `const GLfloat v[3]`: three);
// glDeleteTextures logs the names it deletes; other pointers are kept in
// `pointer` (glTexImage2D's pixels, for example). The little state that reads
// need is kept too: glGenTextures and glGenLists hand out fresh names 1, 2, ...
#pragma once

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct GlCall {
  std::string name;  // "glBegin", "gluPerspective"
  std::vector<double> args;
  const void* pointer = nullptr;

  std::string ToString() const;  // "glColor4f(1, 1, 1, 0.5)"
};

// The array bounds of an entry's parameter text, in order:
// "(GLenum light, const GLfloat v[4])" gives {4}. At most four per entry.
struct ValueCounts {
  std::array<int, 4> count{};
  int size = 0;
};

constexpr ValueCounts ValueCountsIn(std::string_view parameters) {
  ValueCounts counts;
  for (size_t i = parameters.find('['); i != std::string_view::npos; i = parameters.find('[', i)) {
    int value = 0;
    for (++i; i < parameters.size() && parameters[i] != ']'; ++i) {
      if (parameters[i] < '0' || parameters[i] > '9') {
        throw std::invalid_argument("an array bound that is not a number");
      }
      value = value * 10 + (parameters[i] - '0');
    }
    if (value == 0) throw std::invalid_argument("an array bound without a count");
    counts.count.at(counts.size++) = value;
  }
  return counts;
}

class RecordingGl {
 public:
  // Fills the gl and glu tables with recorders and clears the log and names.
  static void Install();
  // Address of the recorder for a full entry-point name, or null.
  static void* Resolve(const char* name);

  static std::vector<GlCall>& Log();
  static void Clear();
  // The calls named `name`, in order.
  static std::vector<GlCall> Calls(const std::string& name);
  // The names of all calls, in order.
  static std::vector<std::string> Names();
};
