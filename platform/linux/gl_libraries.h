// GL and GLU by name for the Linux backends: libGL.so.1 and libGLU.so.1 are
// opened with dlopen and every entry point is looked up with dlsym, GL first.
// For an OpenGL ES 3.0 context, libGLESv2.so.2 instead, whose entry points
// feed the ES 3.0 layer. The context itself comes from the backend (SDL, EGL).
#pragma once

class GlLibraries {
 public:
  GlLibraries() = default;
  GlLibraries(const GlLibraries&) = delete;
  GlLibraries& operator=(const GlLibraries&) = delete;
  ~GlLibraries();  // closes whichever library was opened

  // Opens libGL.so.1, then libGLU.so.1, each only once. False when libGL.so.1
  // cannot be opened. A missing GLU is not reported here: it shows as a
  // missing glu entry point in the loader's report.
  bool Open();

  // Address of a GL or GLU entry point, null if absent or not yet opened.
  void* ProcAddress(const char* name) const;

  // Opens libGLESv2.so.2 once; false when it cannot be opened.
  bool OpenGles();
  // Address of an OpenGL ES entry point, null if absent or not yet opened.
  void* GlesProcAddress(const char* name) const;

 private:
  void* gl_ = nullptr;
  void* glu_ = nullptr;
  void* gles_ = nullptr;
};
