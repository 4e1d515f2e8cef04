// The OpenGL ES 3.0 functions under the fixed-function layer: one table of
// pointers filled by name (from es3_functions.inc), so that the layer links
// against no GL library and runs on whatever context the platform made
// current. Types and constants come from the system's <GL/gl.h> and
// <GL/glext.h>; ES 3.0 uses the same names and values for what it shares.
#pragma once

#include "engine/gl.h"

// glext.h declares prototypes only on request; the layer calls through the
// table and wants the types and constants alone.
#include <GL/glext.h>

struct Es3Functions {
#define ES3_FUNCTION(result, name, params) result(APIENTRY* name) params = nullptr;
#include "platform/gles3/es3_functions.inc"
#undef ES3_FUNCTION
};

extern Es3Functions es3;

// Fills es3 through resolve ("glDrawArrays" -> address). Returns the name of
// the first entry point that could not be resolved, or null.
const char* LoadEs3Functions(const GlResolver& resolve);
