/*
 * Fills the global es3 table by resolving each listed name with its gl prefix, stopping at the
 * first miss.
 */
#include "platform/gles3/es3_api.h"

Es3Functions es3;

const char* LoadEs3Functions(const GlResolver& resolve) {
#define ES3_FUNCTION(result, name, params)                              \
  es3.name = reinterpret_cast<decltype(es3.name)>(resolve("gl" #name)); \
  if (!es3.name) return "gl" #name;
#include "platform/gles3/es3_functions.inc"
#undef ES3_FUNCTION
  return nullptr;
}
