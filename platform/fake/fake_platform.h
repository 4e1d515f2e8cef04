// The fake backend: a Platform without a screen or a sound card, for tests.
// Each call is logged as a short event; the behaviour of each step is set by
// the test beforehand (dialog result, which window step fails, what happens
// on a pump or a swap). GL entry points resolve to the recording GL.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/platform.h"

class FakePlatform final : public Platform {
 public:
  // What the next calls do.
  int dialogResult = 0;
  std::function<void()> onDialog;  // stands for the user's clicks
  WindowFailure windowFailure = WindowFailure::None;
  std::function<void()> onPump;  // a window message arriving
  bool quitAsked = false;        // the next pump reports a quit (Escape)
  std::function<void()> onSwap;
  std::function<void()> onClose;
  uint32_t ticks = 4242;
  bool hasSoundDevice = true;
  // What the audio device reports as heard (AudioDevice::HeardFrames); -1:
  // it cannot tell.
  int64_t heardFrames = -1;
  // The device dropping what it holds (AudioDevice::Flush).
  std::function<void()> onAudioFlush;

  // What happened: "dialog", "open 800x600x32 fullscreen", "pump", "swap",
  // "close", "audio 44100", "audio flush".
  std::vector<std::string> events;
  // The source of the last opened audio device; the test pulls from it.
  AudioSource* audioSource = nullptr;

  int ShowStartupDialog() override;
  WindowFailure OpenWindow(const WindowRequest& request) override;
  void* GlProcAddress(const char* name) override;
  PumpResult PumpMessage() override;
  void SwapBuffers() override;
  void CloseWindow() override;
  uint32_t TickCount() override { return ticks; }
  std::unique_ptr<AudioDevice> OpenAudioDevice(int sampleRate, AudioSource& source) override;
};
