// The offscreen backend: a Mesa EGL pbuffer with a desktop-GL context, no
// window system at all (no X server, no Wayland compositor). Used by the
// capture tool and its benchmark.
//
// What it implements of the seam:
//   OpenWindow     a width x height pbuffer and a GL context made current;
//                  the requested colour bits pick the config, fullscreen is
//                  meaningless offscreen and ignored
//   GlProcAddress  dlsym in libGL.so.1, then libGLU.so.1 (the GL dispatch
//                  follows the current EGL context)
//   PumpMessage    nothing: there are no messages
//   SwapBuffers    hands the finished picture to the frame receiver, if one
//                  is installed; otherwise a no-op
//   TickCount      a monotonic millisecond count
//   ShowStartupDialog, OpenAudioDevice: there is no dialog and no sound
//                  device offscreen (-1 and null)
//
// A pbuffer has a single colour buffer, so what an after-swap procedure draws
// would land in the picture that was just finished. The read-back therefore
// happens inside SwapBuffers, before the after-swap track runs.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/platform.h"
#include "platform/linux/gl_libraries.h"

// Receives each finished picture while installed: rows bottom to top, three
// bytes per pixel (red, green, blue), no row padding. The pixels belong to
// the backend and are valid until the next swap.
class FrameReceiver {
 public:
  virtual void ReceiveFrame(const uint8_t* rgb, int width, int height) = 0;

 protected:
  ~FrameReceiver() = default;
};

class HeadlessPlatform final : public Platform {
 public:
  HeadlessPlatform();
  ~HeadlessPlatform() override;

  int ShowStartupDialog() override { return -1; }
  WindowFailure OpenWindow(const WindowRequest& request) override;
  void* GlProcAddress(const char* name) override;
  PumpResult PumpMessage() override { return PumpResult::Continue; }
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
  void* display_ = nullptr;  // EGLDisplay, EGLSurface, EGLContext: kept out of
  void* surface_ = nullptr;  // this header so that users need no EGL headers
  void* context_ = nullptr;
  GlLibraries gl_;
  int width_ = 0;
  int height_ = 0;
  const char* detail_ = "";
  FrameReceiver* receiver_ = nullptr;
  std::vector<uint8_t> pixels_;  // sized at OpenWindow: the swap allocates nothing
};
