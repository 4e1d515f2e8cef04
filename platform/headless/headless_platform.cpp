// [SECTION] EGL pbuffer, GL context and read-back
//
// The steps of opening map onto the core's failures as follows:
//   no EGL display on the surfaceless platform, or it will not initialise
//                                           -> WindowFailure::RegisterClass
//   no config with the requested colour bits, a depth buffer and pbuffers
//                                           -> WindowFailure::DisplayMode
//   the pbuffer cannot be created           -> WindowFailure::CreateWindow
//   libGL, the desktop-GL API, the context or making it current
//                                           -> WindowFailure::InitGl
// The core's report names only the step; FailureDetail says what EGL said.
#include "platform/headless/headless_platform.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <chrono>

#include "engine/gl.h"

namespace {

// The surfaceless platform needs no window system and no device node: Mesa
// renders with its software rasteriser when there is no GPU.
EGLDisplay OpenSurfacelessDisplay() {
  auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
      eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!getPlatformDisplay) return EGL_NO_DISPLAY;
  return getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
}

}  // namespace

HeadlessPlatform::HeadlessPlatform() = default;

HeadlessPlatform::~HeadlessPlatform() {
  CloseWindow();
  if (display_) eglTerminate(display_);
}

WindowFailure HeadlessPlatform::OpenWindow(const WindowRequest& request) {
  detail_ = "";
  if (!display_) {
    EGLDisplay display = OpenSurfacelessDisplay();
    if (display == EGL_NO_DISPLAY) {
      detail_ = "no EGL display on the surfaceless platform";
      return WindowFailure::RegisterClass;
    }
    if (!eglInitialize(display, nullptr, nullptr)) {
      detail_ = "eglInitialize failed";
      return WindowFailure::RegisterClass;
    }
    display_ = display;
  }

  const bool trueColor = request.bits > 16;
  const EGLint configAttributes[] = {EGL_SURFACE_TYPE,  EGL_PBUFFER_BIT,   EGL_RENDERABLE_TYPE,
                                     EGL_OPENGL_BIT,    EGL_RED_SIZE,      trueColor ? 8 : 5,
                                     EGL_GREEN_SIZE,    trueColor ? 8 : 6, EGL_BLUE_SIZE,
                                     trueColor ? 8 : 5, EGL_DEPTH_SIZE,    16,
                                     EGL_NONE};
  EGLConfig config = nullptr;
  EGLint found = 0;
  if (!eglChooseConfig(display_, configAttributes, &config, 1, &found) || found < 1) {
    detail_ = "no EGL config with these colour bits, a depth buffer and pbuffers";
    return WindowFailure::DisplayMode;
  }

  const EGLint surfaceAttributes[] = {EGL_WIDTH, request.width, EGL_HEIGHT, request.height,
                                      EGL_NONE};
  surface_ = eglCreatePbufferSurface(display_, config, surfaceAttributes);
  if (surface_ == EGL_NO_SURFACE) {
    surface_ = nullptr;
    detail_ = "eglCreatePbufferSurface failed";
    return WindowFailure::CreateWindow;
  }
  width_ = request.width;
  height_ = request.height;
  pixels_.assign(static_cast<size_t>(width_) * height_ * 3, 0);

  if (!gl_.Open()) {
    detail_ = "libGL.so.1 not found";
    return WindowFailure::InitGl;
  }

  // Desktop GL without a version request: a compatibility context, so that
  // immediate mode, display lists and GLU work.
  if (!eglBindAPI(EGL_OPENGL_API)) {
    detail_ = "EGL has no desktop OpenGL API";
    return WindowFailure::InitGl;
  }
  context_ = eglCreateContext(display_, config, EGL_NO_CONTEXT, nullptr);
  if (context_ == EGL_NO_CONTEXT) {
    context_ = nullptr;
    detail_ = "eglCreateContext failed";
    return WindowFailure::InitGl;
  }
  if (!eglMakeCurrent(display_, surface_, surface_, context_)) {
    detail_ = "eglMakeCurrent failed";
    return WindowFailure::InitGl;
  }
  return WindowFailure::None;
}

void* HeadlessPlatform::GlProcAddress(const char* name) {
  return gl_.ProcAddress(name);
}

void HeadlessPlatform::SwapBuffers() {
  if (!receiver_ || !context_) return;
  // Rows are packed (widths like 800 x 3 bytes are not a multiple of 4 in
  // general); the show never sets a pack alignment of its own.
  gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
  gl.ReadPixels(0, 0, width_, height_, GL_RGB, GL_UNSIGNED_BYTE, pixels_.data());
  receiver_->ReceiveFrame(pixels_.data(), width_, height_);
}

void HeadlessPlatform::CloseWindow() {
  if (display_) eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (context_) {
    eglDestroyContext(display_, context_);
    context_ = nullptr;
  }
  if (surface_) {
    eglDestroySurface(display_, surface_);
    surface_ = nullptr;
  }
}

uint32_t HeadlessPlatform::TickCount() {
  using namespace std::chrono;
  return static_cast<uint32_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
