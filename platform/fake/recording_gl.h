// The recording GL: every entry point of engine/gl_functions.inc appends its
// name and arguments to a log instead of drawing. Tests run engine objects and
// scenes against it and compare the calls with what the code must do.
//
// Arguments are kept as doubles (enums, integers and floats alike). A pointer
// to three floats (glVertex3fv, glNormal3fv) is logged as its three values;
// glDeleteTextures logs the names it deletes; other pointers are kept in
// `pointer` (glTexImage2D's pixels, for example). The little state that reads
// need is kept too: glGenTextures and glGenLists hand out fresh names 1, 2, ...
#pragma once

#include <string>
#include <vector>

struct GlCall {
  std::string name;          // "glBegin", "gluPerspective"
  std::vector<double> args;
  const void* pointer = nullptr;

  std::string ToString() const;  // "glColor4f(1, 1, 1, 0.5)"
};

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
