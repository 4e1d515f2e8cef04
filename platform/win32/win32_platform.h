// The Windows backend: a Win32 window of class "Brindle" with a WGL context,
// the dialog resource 108 run by the system's dialog manager, and WinMM
// waveOut for sound. GL and GLU come from opengl32.dll and glu32.dll by name.
//
// Implements every piece of engine/platform.h:
//   ShowStartupDialog                     win32_dialog.cpp
//   OpenWindow, CloseWindow, PumpMessage,
//   SwapBuffers, GlProcAddress, TickCount win32_window.cpp
//   OpenAudioDevice                       win32_audio.cpp
// MP3 decoding (engine/mp3_decode.h) is in mp3/acm_mp3_decode.cpp, the
// mp3_decoder library the engine links on Windows.
//
// One window per process: the window procedure is a plain function on the
// module's handles below, as the system calls it without an object.
#pragma once

#include <windows.h>

#include "engine/platform.h"

// The window's handles; null until OpenWindow has made them, null again
// after CloseWindow. Main thread only.
struct Win32Window {
  HWND window = nullptr;    // MainWindow
  HDC dc = nullptr;         // MainDC
  HGLRC context = nullptr;  // GLContext
  bool fullscreen = false;  // the copy that CloseWindow and ReportError read
  bool quitAsked = false;   // set by WM_DESTROY; the next PumpMessage reports it
};

extern Win32Window MainWin32Window;

// The window procedure of class "Brindle".
LRESULT CALLBACK BrindleWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

class Win32Platform final : public Platform {
 public:
  // showCommand: how the process was asked to show its first window (WinMain's
  // nCmdShow).
  Win32Platform(HINSTANCE instance, int showCommand);
  ~Win32Platform() override;

  int ShowStartupDialog() override;
  WindowFailure OpenWindow(const WindowRequest& request) override;
  void* GlProcAddress(const char* name) override;
  PumpResult PumpMessage() override;
  void SwapBuffers() override;
  void CloseWindow() override;
  uint32_t TickCount() override;
  std::unique_ptr<AudioDevice> OpenAudioDevice(int sampleRate, AudioSource& source) override;

 private:
  HINSTANCE instance_;
  int showCommand_;
  HMODULE openGl_ = nullptr;
  HMODULE glu_ = nullptr;
};
