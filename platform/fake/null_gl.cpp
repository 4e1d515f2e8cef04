/*
 * Uses the entry list in gl_functions.inc to define one stub per GL and GLU entry that returns its
 * result type's zero. InstallNullGl then puts each stub into the gl or glu table.
 */
#include "platform/fake/null_gl.h"

#include "engine/gl.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace {

// static_cast<result>(0) also compiles for void results, so one macro serves every entry.
#define GL_FUNCTION(result, name, params, args) \
  result APIENTRY Null##name params {           \
    return static_cast<result>(0);              \
  }
#define GLU_FUNCTION(result, name, params, args) \
  result APIENTRY NullGlu##name params {         \
    return static_cast<result>(0);               \
  }
#include "engine/gl_functions.inc"
#undef GL_FUNCTION
#undef GLU_FUNCTION

}  // namespace

// Replaces exactly the entries in the list; other table contents are not touched.
void InstallNullGl() {
#define GL_FUNCTION(result, name, params, args) gl.name = Null##name;
#define GLU_FUNCTION(result, name, params, args) glu.name = NullGlu##name;
#include "engine/gl_functions.inc"
#undef GL_FUNCTION
#undef GLU_FUNCTION
}
