// The offscreen backend: a Mesa EGL pbuffer with a desktop-GL context, no
// window system at all (no X server, no Wayland compositor). Used by the
// capture tool and its benchmark. Built for HeadlessGl::Es3 it makes an
// OpenGL ES 3.0 context instead and draws the show through the layer that
// implements GL 1.1 over it (platform/gles3).
//
// What it implements of the seam:
//   OpenWindow     a width x height pbuffer and a GL context made current;
//                  the requested colour bits pick the config, fullscreen is
//                  meaningless offscreen and ignored
//   GlProcAddress  dlsym in libGL.so.1, then libGLU.so.1 (the GL dispatch
//                  follows the current EGL context); with Es3 the layer's
//                  functions, the layer resolving ES 3.0 in libGLESv2.so.2
//   PumpMessage    nothing: there are no messages
//   SwapBuffers    hands the finished picture to the frame receiver, if one
//                  is installed; otherwise a no-op
//   TickCount      milliseconds since the system started
//   ShowStartupDialog, OpenAudioDevice: there is no dialog and no sound
//                  device offscreen (-1 and null)
//
// A pbuffer has a single colour buffer, so what an after-swap procedure draws
// would land in the picture that was just finished. The read-back therefore
// happens inside SwapBuffers, before the after-swap track runs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform.h"

// Receives each finished picture while installed: rows bottom to top, three
// bytes per pixel (red, green, blue), no row padding. The pixels belong to
// the backend and are valid until the next swap.
class FrameReceiver {
 public:
  virtual void ReceiveFrame(const uint8_t* rgb, int width, int height) = 0;

 protected:
  ~FrameReceiver() = default;
};

// Which GL the show's table is filled with.
enum class HeadlessGl {
  Legacy,  // desktop GL 1.1 and the system's GLU
  Es3,     // the GL 1.1 layer over an OpenGL ES 3.0 context
};

class HeadlessPlatform final : public Platform {
 public:
  explicit HeadlessPlatform(HeadlessGl api = HeadlessGl::Legacy);
  ~HeadlessPlatform() override;

  int ShowStartupDialog() override { return -1; }
  WindowFailure OpenWindow(const WindowRequest& request) override;
  void* GlProcAddress(const char* name) override;
  void PumpMessage() override {}
  void SwapBuffers() override;
  void CloseWindow() override;
  uint32_t TickCount() override;
  std::unique_ptr<AudioDevice> OpenAudioDevice(int, AudioSource&) override { return nullptr; }

  // Null stops the read-back (the loading screen's swaps are not wanted).
  // The receiver is not owned.
  void SetFrameReceiver(FrameReceiver* receiver) { receiver_ = receiver; }

  // Why the last OpenWindow failed, in the EGL's words; empty after success.
  const char* FailureDetail() const { return detail_; }

 private:
  // The rest of OpenWindow for HeadlessGl::Es3, once the pbuffer exists.
  WindowFailure OpenEs3Context(void* config);

  void* display_ = nullptr;  // EGLDisplay, EGLSurface, EGLContext: kept out of
  void* surface_ = nullptr;  // this header so that users need no EGL headers
  void* context_ = nullptr;
  void* libGl_ = nullptr;
  void* libGlu_ = nullptr;
  void* libGles_ = nullptr;
  HeadlessGl api_;
  int width_ = 0;
  int height_ = 0;
  const char* detail_ = "";
  std::string layerError_;  // the ES 3.0 layer's reason, which detail_ points into
  FrameReceiver* receiver_ = nullptr;
  std::vector<uint8_t> pixels_;  // sized at OpenWindow: the swap allocates nothing
};
