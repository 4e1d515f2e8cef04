// The Linux backend: SDL2 window and GL context, FLTK startup dialog, sound
// through the PulseAudio server or SDL2 audio. The window, dialog and audio
// parts live in their own files:
//   sdl_window.cpp  OpenWindow, GlProcAddress, PumpMessage (the window
//                   procedure), SwapBuffers, CloseWindow, TickCount
//   sdl_dialog.cpp  ShowStartupDialog
//   sdl_audio.cpp   OpenAudioDevice (pulse_audio.cpp: the sound server output)
// The GL is 1.1 where the system has it and otherwise the ES 3.0 layer;
// QUILLHAVEN_GL=legacy|es3 forces one (sdl_window.cpp).
// One SdlPlatform per process, created in main and alive until it returns.
#pragma once

#include <SDL.h>

#include "engine/platform.h"
#include "platform/linux/gl_libraries.h"

class SdlPlatform final : public Platform {
 public:
  SdlPlatform();
  ~SdlPlatform() override;

  int ShowStartupDialog() override;                                 // sdl_dialog.cpp
  WindowFailure OpenWindow(const WindowRequest& request) override;  // sdl_window.cpp
  void* GlProcAddress(const char* name) override;
  PumpResult PumpMessage() override;
  void SwapBuffers() override;
  void CloseWindow() override;
  uint32_t TickCount() override;
  std::unique_ptr<AudioDevice> OpenAudioDevice(int sampleRate,
                                               AudioSource& source) override;  // sdl_audio.cpp

 private:
  // OpenWindow for one kind of context: GL 1.1, or ES 3.0 under the layer.
  WindowFailure OpenWindowWith(const WindowRequest& request, bool es3);
  WindowFailure StartEs3Context();

  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  GlLibraries gl_;  // entry points are looked up here
  bool fullscreen_ = false;
  bool es3_ = false;  // the show's table is the ES 3.0 layer
};
