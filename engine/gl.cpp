/*
 * Defines the global gl and glu tables and fills them by expanding each entry of gl_functions.inc
 * into a lookup through the caller's resolver.
 */
#include "engine/gl.h"

GlFunctions gl;
GluFunctions glu;

namespace {

template <typename Pointer>
bool Resolve(const GlResolver& resolve, const char* name, Pointer& slot) {
  slot = reinterpret_cast<Pointer>(resolve(name));
  return slot != nullptr;
}

}  // namespace

const char* LoadGlFunctions(const GlResolver& resolve) {
#define GL_FUNCTION(result, name, params, args) \
  if (!Resolve(resolve, "gl" #name, gl.name)) return "gl" #name;
#define GLU_FUNCTION(result, name, params, args) \
  if (!Resolve(resolve, "glu" #name, glu.name)) return "glu" #name;
// Optional entries ignore the result, so a missing one stays null and the load goes on.
#define GL_OPTIONAL_FUNCTION(result, name, params, args) Resolve(resolve, "gl" #name, gl.name);
#include "engine/gl_functions.inc"
#undef GL_FUNCTION
#undef GLU_FUNCTION
#undef GL_OPTIONAL_FUNCTION
  return nullptr;
}
