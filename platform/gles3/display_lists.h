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
  // The list to compile into (emptied), or null for a name never reserved.
  DisplayList* StartCompiling(GLuint name);
  // The compiled list, or null.
  const DisplayList* Find(GLuint name) const;

 private:
  std::vector<DisplayList> lists_;  // name n at n - 1
};
