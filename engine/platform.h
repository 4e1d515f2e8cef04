// What a platform backend gives the core. One implementation per folder under
// platform/ (sdl for Linux, win32 for Windows, web for the web page, fake
// for the tests); the core never names a platform. main() of each executable
// creates its backend and installs it with SetPlatform before anything else
// runs.
//
// A backend provides exactly these pieces:
//   - the startup dialog's front end, which feeds StartupDialogProc
//     (runtime/startup_dialog.h) its messages;
//   - one window with a current GL context, GL entry points by name, a
//     one-message pump and the buffer swap;
//   - the tick count (milliseconds since the system started) that seeds the
//     program's random generator;
//   - a sound output device that pulls 16-bit stereo samples.
// A backend never writes the window's running flag (Running,
// engine/brdWinAPI.h): PumpMessage reports a quit and brdWinAPI clears it.
#pragma once

#include <cstdint>
#include <memory>

struct WindowRequest {
  const char* title;
  int width;
  int height;
  int bits;  // colour bits per pixel: 16 or 32
  bool fullscreen;
};

// What a pumped message asked for: Quit for Escape and the close button.
enum class PumpResult { Continue, Quit };

// Which step of opening the window failed; the core turns it into the report.
enum class WindowFailure { None, RegisterClass, DisplayMode, CreateWindow, InitGl };

// Pulled by an AudioDevice on the device's own thread: fill frameCount frames
// of interleaved 16-bit stereo. Must not block or allocate.
class AudioSource {
 public:
  virtual void Render(int16_t* frames, int frameCount) = 0;

 protected:
  ~AudioSource() = default;
};

// A started sound output. Destroying it stops the device and joins its thread;
// after that Render is never called again.
class AudioDevice {
 public:
  virtual ~AudioDevice() = default;

  // Frames of the source's output that the listener has heard by now,
  // counted from the first frame the device pulled: what it pulled minus
  // what it and the sound server behind it still hold. Called from the main
  // thread while the device pulls; must not block for long or allocate.
  // -1 when the device cannot tell: the sound layer then takes what it
  // handed over as heard.
  virtual int64_t HeardFrames() { return -1; }

  // Drops every frame pulled but not heard yet (a jump in the music): the
  // frames pulled after it are the next ones heard, and nothing pulled before
  // it is heard once it returns. HeardFrames counts the dropped frames as
  // heard, so its count stays the index of the frame at the speaker among
  // all frames pulled. Called from the main thread.
  virtual void Flush() = 0;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // Runs the modal startup dialog to its end. Returns -1 when the dialog could
  // not be created; Cancel and close end the process inside it.
  virtual int ShowStartupDialog() = 0;

  // Opens the window and makes its GL context current.
  virtual WindowFailure OpenWindow(const WindowRequest& request) = 0;
  // Address of a GL or GLU entry point ("glBegin", "gluLookAt"), null if absent.
  virtual void* GlProcAddress(const char* name) = 0;
  // Handles at most one waiting window message; never waits. Quit when the
  // window asked the show to stop since the last pump.
  virtual PumpResult PumpMessage() = 0;
  virtual void SwapBuffers() = 0;
  // Releases context, window, display mode and cursor, whichever exist; safe
  // to call before OpenWindow and more than once.
  virtual void CloseWindow() = 0;

  // Milliseconds since the system started, wrapping at 2^32; valid before
  // anything else of the backend has run, since it seeds the random generator.
  virtual uint32_t TickCount() = 0;

  // Opens the system's sound device at sampleRate (stereo, 16-bit) and starts
  // pulling from source; null when no device can be opened.
  virtual std::unique_ptr<AudioDevice> OpenAudioDevice(int sampleRate, AudioSource& source) = 0;
};

void SetPlatform(Platform* platform);
Platform& CurrentPlatform();
