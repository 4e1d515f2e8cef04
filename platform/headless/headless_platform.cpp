// [SECTION] EGL pbuffer, GL context and read-back
//
// The steps of opening map onto the core's failures as follows:
//   no EGL display on the surfaceless platform, or it will not initialise
//                                           -> WindowFailure::RegisterClass
//   no config with the requested colour bits, a depth buffer and pbuffers
//                                           -> WindowFailure::DisplayMode
//   the pbuffer cannot be created           -> WindowFailure::CreateWindow
//   libGL (libGLESv2 with ES 3.0), the GL API, the context, making it
//   current or starting the ES 3.0 layer    -> WindowFailure::InitGl
// The core's report names only the step; FailureDetail says what EGL said.
#include "platform/headless/headless_platform.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>

#include "engine/gl.h"
#include "platform/gles3/gles3_gl.h"
#include "platform/linux/boot_clock.h"

namespace {

// The surfaceless platform needs no window system and no device node: Mesa
// renders with its software rasteriser when there is no GPU.
EGLDisplay OpenSurfacelessDisplay() {
  auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
      eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!getPlatformDisplay) return EGL_NO_DISPLAY;
  return getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
}

// Pixel buffer objects are core from GL 2.1; the version string starts with
// "major.minor".
bool HasPackBuffers() {
  if (!gl.GetString || !gl.GenBuffers || !gl.DeleteBuffers || !gl.BindBuffer || !gl.BufferData ||
      !gl.GetBufferSubData) {
    return false;
  }
  const auto* version = reinterpret_cast<const char*>(gl.GetString(GL_VERSION));
  int major = 0, minor = 0;
  if (!version || std::sscanf(version, "%d.%d", &major, &minor) != 2) return false;
  return major > 2 || (major == 2 && minor >= 1);
}

}  // namespace

HeadlessPlatform::HeadlessPlatform(HeadlessGl api) : api_(api) {}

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
  const bool es3 = api_ == HeadlessGl::Es3;
  // ES 3.0 copies into an RGBA texture only from a framebuffer with alpha;
  // the layer keeps that alpha at 1.
  const EGLint configAttributes[] = {EGL_SURFACE_TYPE,
                                     EGL_PBUFFER_BIT,
                                     EGL_RENDERABLE_TYPE,
                                     es3 ? EGL_OPENGL_ES3_BIT : EGL_OPENGL_BIT,
                                     EGL_RED_SIZE,
                                     trueColor ? 8 : 5,
                                     EGL_GREEN_SIZE,
                                     trueColor ? 8 : 6,
                                     EGL_BLUE_SIZE,
                                     trueColor ? 8 : 5,
                                     EGL_ALPHA_SIZE,
                                     es3 ? 8 : 0,
                                     EGL_DEPTH_SIZE,
                                     16,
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
  pixels_.assign(static_cast<size_t>(width_) * height_ * 4, 0);

  if (es3) return OpenEs3Context(config);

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

WindowFailure HeadlessPlatform::OpenEs3Context(void* config) {
  if (!gl_.OpenGles()) {
    detail_ = "libGLESv2.so.2 not found";
    return WindowFailure::InitGl;
  }
  if (!eglBindAPI(EGL_OPENGL_ES_API)) {
    detail_ = "EGL has no OpenGL ES API";
    return WindowFailure::InitGl;
  }
  const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_NONE};
  context_ = eglCreateContext(display_, config, EGL_NO_CONTEXT, contextAttributes);
  if (context_ == EGL_NO_CONTEXT) {
    context_ = nullptr;
    detail_ = "eglCreateContext failed for OpenGL ES 3.0";
    return WindowFailure::InitGl;
  }
  if (!eglMakeCurrent(display_, surface_, surface_, context_)) {
    detail_ = "eglMakeCurrent failed";
    return WindowFailure::InitGl;
  }
  if (!StartGles3Layer([this](const char* name) { return gl_.GlesProcAddress(name); }, width_,
                       height_, layerError_)) {
    detail_ = layerError_.c_str();
    return WindowFailure::InitGl;
  }
  return WindowFailure::None;
}

void* HeadlessPlatform::GlProcAddress(const char* name) {
  if (api_ == HeadlessGl::Es3) return Gles3ProcAddress(name);
  return gl_.ProcAddress(name);
}

void HeadlessPlatform::SetFrameReceiver(FrameReceiver* receiver) {
  if (receiver == receiver_) return;
  DeliverAll();
  receiver_ = receiver;
}

void HeadlessPlatform::AllowAsynchronousReadBack(bool allowed) {
  if (allowed == asyncAllowed_) return;
  DeliverAll();
  StopPackBuffers();
  asyncAllowed_ = allowed;
}

void HeadlessPlatform::SwapBuffers() {
  // The ES 3.0 layer holds the frame's last draws until asked.
  if (api_ == HeadlessGl::Es3) FlushGles3Layer();
  if (!context_) return;
  if (!receiver_) {
    // A frame nobody reads is still drawn now: left queued, the rasteriser
    // would draw a whole seek's frames at the first read-back, and the time
    // each frame took (the capture's time left) would be all wrong.
    gl.Finish();
    return;
  }
  // The GL tables are filled after OpenWindow, so the ring is made at the
  // first read.
  if (readBack_ == ReadBack::Undecided) StartPackBuffers();
  // Blue, green, red and a fourth byte: the rasteriser's own layout, which
  // it copies out without converting each pixel (RGB costs several times as
  // much). Four-byte pixels also keep every row packed at the default
  // alignment.
  if (readBack_ == ReadBack::Immediate) {
    gl.ReadPixels(0, 0, width_, height_, GL_BGRA_EXT, GL_UNSIGNED_BYTE, pixels_.data());
    receiver_->ReceiveFrame(pixels_.data(), width_, height_);
    return;
  }
  if (queued_ == kPackBuffers) DeliverOldest();
  const size_t slot = (oldest_ + queued_) % kPackBuffers;
  gl.BindBuffer(GL_PIXEL_PACK_BUFFER, packBuffers_[slot]);
  gl.ReadPixels(0, 0, width_, height_, GL_BGRA_EXT, GL_UNSIGNED_BYTE, nullptr);
  gl.BindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  ++queued_;
}

void HeadlessPlatform::StartPackBuffers() {
  if (!asyncAllowed_ || !HasPackBuffers()) {
    readBack_ = ReadBack::Immediate;
    return;
  }
  readBack_ = ReadBack::Ring;
  gl.GenBuffers(static_cast<GLsizei>(kPackBuffers), packBuffers_);
  for (uint32_t buffer : packBuffers_) {
    gl.BindBuffer(GL_PIXEL_PACK_BUFFER, buffer);
    gl.BufferData(GL_PIXEL_PACK_BUFFER, static_cast<ptrdiff_t>(pixels_.size()), nullptr,
                  GL_STREAM_READ);
  }
  gl.BindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  oldest_ = 0;
  queued_ = 0;
}

void HeadlessPlatform::StopPackBuffers() {
  if (context_ && readBack_ == ReadBack::Ring)
    gl.DeleteBuffers(static_cast<GLsizei>(kPackBuffers), packBuffers_);
  readBack_ = ReadBack::Undecided;
  queued_ = 0;
}

void HeadlessPlatform::DeliverOldest() {
  gl.BindBuffer(GL_PIXEL_PACK_BUFFER, packBuffers_[oldest_]);
  gl.GetBufferSubData(GL_PIXEL_PACK_BUFFER, 0, static_cast<ptrdiff_t>(pixels_.size()),
                      pixels_.data());
  gl.BindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  oldest_ = (oldest_ + 1) % kPackBuffers;
  --queued_;
  receiver_->ReceiveFrame(pixels_.data(), width_, height_);
}

void HeadlessPlatform::DeliverAll() {
  while (queued_ > 0 && receiver_ && context_) DeliverOldest();
  queued_ = 0;
}

void HeadlessPlatform::CloseWindow() {
  DeliverAll();
  StopPackBuffers();
  if (context_ && api_ == HeadlessGl::Es3) StopGles3Layer();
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
  return MillisecondsSinceBoot();
}
