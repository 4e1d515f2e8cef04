// Display lists as the layer keeps them: a tape of what was called between
// NewList and EndList, replayed by CallList through the same entry points.
// Vertex data is stored compactly; any other call is kept as a closure.
#pragma once

#include <GL/gl.h>

#include <cstdint>
#include <functional>
#include <vector>

struct ListOp {
  enum class Kind : uint8_t { Begin, End, Vertex, Color, TexCoord, Normal, Other };
  Kind kind;
  GLenum mode = 0;      // Begin
  float value[4] = {};  // Vertex x y z, Color r g b a, TexCoord s t, Normal x y z
  uint32_t other = 0;   // Other: index into the list's closures
};

struct DisplayList {
  std::vector<ListOp> ops;
  std::vector<std::function<void()>> others;
};

// List names handed out by Reserve start at 1 and are never reused; a list
// deleted or never compiled replays as nothing.
class DisplayListStore {
 public:
  GLuint Reserve(GLsizei range);
  void Delete(GLuint first, GLsizei range);
  // Compiles into the named list (emptied) until EndCompiling; a name never
  // reserved compiles nothing.
  void StartCompiling(GLuint name);
  void EndCompiling() { compiling_ = 0; }
  // The list being compiled, or null. Found by its name on every call:
  // reserving more names while compiling (legal, and not compiled) moves
  // the lists.
  DisplayList* Compiling() { return const_cast<DisplayList*>(Find(compiling_)); }
  // The compiled list, or null.
  const DisplayList* Find(GLuint name) const;

 private:
  std::vector<DisplayList> lists_;  // name n at n - 1
  GLuint compiling_ = 0;            // 0: none
};
