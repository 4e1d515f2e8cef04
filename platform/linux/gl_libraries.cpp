#include "platform/linux/gl_libraries.h"

#include <dlfcn.h>

namespace {
constexpr const char* kGlLibrary = "libGL.so.1";
constexpr const char* kGluLibrary = "libGLU.so.1";
}  // namespace

GlLibraries::~GlLibraries() {
  if (glu_) dlclose(glu_);
  if (gl_) dlclose(gl_);
}

bool GlLibraries::Open() {
  if (!gl_) gl_ = dlopen(kGlLibrary, RTLD_NOW | RTLD_GLOBAL);
  if (!gl_) return false;
  if (!glu_) glu_ = dlopen(kGluLibrary, RTLD_NOW | RTLD_GLOBAL);
  return true;
}

void* GlLibraries::ProcAddress(const char* name) const {
  void* address = gl_ ? dlsym(gl_, name) : nullptr;
  if (!address && glu_) address = dlsym(glu_, name);
  return address;
}
