// The web backend: the show on a page's canvas (WebGL 2 under the ES 3.0
// layer), sound through Web Audio, the tick count from the page's clock.
//
// Implements engine/platform.h except the modal dialog: a page has no modal
// loop, so the startup dialog is an HTML form (web_dialog.h) that the page's
// own sequence (main/main.cpp) shows before anything else. The page's script
// (page/*.js) owns the canvas element, the keyboard and the AudioContext;
// this side reaches them through small JavaScript functions.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/platform.h"

class WebPlatform final : public Platform {
 public:
  // The page's dialog is not modal: the sequence shows it (web_dialog.h) and
  // never asks the platform, so this reports "cannot be created".
  int ShowStartupDialog() override { return -1; }

  // Sets the canvas's drawing size to width x height and makes a WebGL 2
  // context on it current, with the ES 3.0 layer over it. Full screen was
  // asked of the browser at "Go!" already (it needs the click).
  WindowFailure OpenWindow(const WindowRequest& request) override;
  void* GlProcAddress(const char* name) override;
  // Quit once the viewer pressed Escape or left full screen.
  PumpResult PumpMessage() override;
  // Draws what the layer holds; the browser shows the canvas when the
  // animation callback returns. With a read-back pending, copies the frame.
  void SwapBuffers() override;
  void CloseWindow() override;
  uint32_t TickCount() override;
  // Web Audio at sampleRate, when the page made an AudioContext at "Go!"
  // (music on) at that rate; null otherwise.
  std::unique_ptr<AudioDevice> OpenAudioDevice(int sampleRate, AudioSource& source) override;

  // The next swap reads the frame back (RGBA, bottom row first) into
  // Pixels(); for the stills.
  void ReadNextFrame() { readNextFrame_ = true; }
  const std::vector<uint8_t>& Pixels() const { return pixels_; }
  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  int context_ = 0;  // the WebGL context's handle; 0 when closed
  int width_ = 0;
  int height_ = 0;
  bool readNextFrame_ = false;
  std::vector<uint8_t> pixels_;
};
