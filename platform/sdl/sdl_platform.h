// The Linux backend: SDL2 window and GL context, FLTK startup dialog, SDL2
// audio. The window, dialog and audio parts live in their own files:
//   sdl_window.cpp  OpenWindow, GlProcAddress, PumpMessage (the window
//                   procedure), SwapBuffers, CloseWindow, TickCount
//   sdl_dialog.cpp  ShowStartupDialog
//   sdl_audio.cpp   OpenAudioDevice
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
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  GlLibraries gl_;  // entry points are looked up here
  bool fullscreen_ = false;
};
