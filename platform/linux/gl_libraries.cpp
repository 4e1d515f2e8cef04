/*
 * Opens libGL, libGLU and libGLESv2 on demand with dlopen and resolves names with dlsym; each
 * handle is kept until destruction.
 */
#include "platform/linux/gl_libraries.h"

#include <dlfcn.h>

namespace {
constexpr const char* kGlLibrary = "libGL.so.1";
constexpr const char* kGluLibrary = "libGLU.so.1";
constexpr const char* kGlesLibrary = "libGLESv2.so.2";
}  // namespace

GlLibraries::~GlLibraries() {
  if (gles_) dlclose(gles_);
  if (glu_) dlclose(glu_);
  if (gl_) dlclose(gl_);
}

bool GlLibraries::Open() {
  // RTLD_NOW resolves every symbol at open time, and RTLD_GLOBAL makes the library's symbols
  // visible to later loads.
  if (!gl_) gl_ = dlopen(kGlLibrary, RTLD_NOW | RTLD_GLOBAL);
  if (!gl_) return false;
  // If GLU fails to open, glu_ stays null and Open still succeeds; the next Open tries again.
  if (!glu_) glu_ = dlopen(kGluLibrary, RTLD_NOW | RTLD_GLOBAL);
  return true;
}

void* GlLibraries::ProcAddress(const char* name) const {
  void* address = gl_ ? dlsym(gl_, name) : nullptr;
  // GL is searched first, so a name in both libraries resolves to libGL.
  if (!address && glu_) address = dlsym(glu_, name);
  return address;
}

bool GlLibraries::OpenGles() {
  if (!gles_) gles_ = dlopen(kGlesLibrary, RTLD_NOW | RTLD_GLOBAL);
  return gles_ != nullptr;
}

void* GlLibraries::GlesProcAddress(const char* name) const {
  return gles_ ? dlsym(gles_, name) : nullptr;
}
