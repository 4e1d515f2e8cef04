/*
 * Keeps lists in one vector where name n sits at n - 1; Reserve appends empty lists, Delete
 * empties them in place, and Find bounds-checks each name.
 */
#include "platform/gles3/display_lists.h"

GLuint DisplayListStore::Reserve(GLsizei range) {
  if (range <= 0) return 0;
  // Names continue after the last list: with 3 lists, Reserve(2) returns 4 and adds names 4 and 5.
  const auto first = static_cast<GLuint>(lists_.size() + 1);
  lists_.resize(lists_.size() + static_cast<size_t>(range));
  return first;
}

void DisplayListStore::Delete(GLuint first, GLsizei range) {
  for (GLsizei i = 0; i < range; ++i) {
    const GLuint name = first + static_cast<GLuint>(i);
    if (name == 0 || name > lists_.size()) continue;
    lists_[name - 1] = DisplayList{};
  }
}

void DisplayListStore::StartCompiling(GLuint name) {
  compiling_ = name;
  if (DisplayList* list = Compiling()) *list = DisplayList{};
}

const DisplayList* DisplayListStore::Find(GLuint name) const {
  if (name == 0 || name > lists_.size()) return nullptr;
  return &lists_[name - 1];
}
