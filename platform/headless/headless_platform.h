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
//   SwapBuffers    starts reading the finished picture back for the frame
//                  receiver, if one is installed; otherwise a no-op
//   TickCount      milliseconds since the system started
//   ShowStartupDialog, OpenAudioDevice: there is no dialog and no sound
//                  device offscreen (-1 and null)
//
// A pbuffer has a single colour buffer, so what an after-swap procedure draws
// would land in the picture that was just finished. The read-back therefore
// starts inside SwapBuffers, before the after-swap track runs.
//
// Where the context has pixel buffer objects (GL 2.1), each swap queues the
// read into one of a ring of them and hands over the picture queued a few
// swaps earlier, so the GL never waits for the copy; otherwise the read is
// immediate. Either way the receiver sees every picture once, in order.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform.h"
#include "platform/linux/gl_libraries.h"

// Receives each finished picture while installed: rows bottom to top, four
// bytes per pixel (blue, green, red and one to ignore), no row padding. The pixels belong to
// the backend and are valid until the call returns. A picture may arrive a
// few swaps after it was drawn, at the latest when the receiver is replaced.
class FrameReceiver {
 public:
  virtual void ReceiveFrame(const uint8_t* bgrx, int width, int height) = 0;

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
  PumpResult PumpMessage() override { return PumpResult::Continue; }
  void SwapBuffers() override;
  void CloseWindow() override;
  uint32_t TickCount() override;
  std::unique_ptr<AudioDevice> OpenAudioDevice(int, AudioSource&) override { return nullptr; }

  // Null stops the read-back (the loading screen's swaps are not wanted).
  // The receiver is not owned. The pictures still on their way go to the
  // receiver that was installed when they were drawn, before this returns.
  void SetFrameReceiver(FrameReceiver* receiver);

  // Whether the read-back goes through pixel buffer objects: after the
  // first read, when the context offers them and they were not refused.
  bool ReadsAsynchronously() const { return readBack_ == ReadBack::Ring; }
  // False keeps the read immediate even where buffer objects exist (the
  // benchmark compares the two); the pictures in flight are delivered first.
  void AllowAsynchronousReadBack(bool allowed);

  // Why the last OpenWindow failed, in the EGL's words; empty after success.
  const char* FailureDetail() const { return detail_; }

 private:
  // The rest of OpenWindow for HeadlessGl::Es3, once the pbuffer exists.
  WindowFailure OpenEs3Context(void* config);
  void StartPackBuffers();
  void StopPackBuffers();
  // Hands the oldest queued picture to the receiver.
  void DeliverOldest();
  void DeliverAll();

  void* display_ = nullptr;  // EGLDisplay, EGLSurface, EGLContext: kept out of
  void* surface_ = nullptr;  // this header so that users need no EGL headers
  void* context_ = nullptr;
  GlLibraries gl_;
  HeadlessGl api_;
  int width_ = 0;
  int height_ = 0;
  const char* detail_ = "";
  std::string layerError_;  // the ES 3.0 layer's reason, which detail_ points into
  FrameReceiver* receiver_ = nullptr;
  std::vector<uint8_t> pixels_;  // sized at OpenWindow: the swap allocates nothing
  // Pictures in flight: the read of frame n is collected at the swap of
  // frame n + kPackBuffers - 1, while the rasteriser has moved on.
  static constexpr size_t kPackBuffers = 3;
  enum class ReadBack { Undecided, Immediate, Ring };
  ReadBack readBack_ = ReadBack::Undecided;  // decided at the first read
  bool asyncAllowed_ = true;
  uint32_t packBuffers_[kPackBuffers] = {};
  size_t oldest_ = 0;  // ring slot of the oldest queued picture
  size_t queued_ = 0;  // pictures read but not yet delivered
};
