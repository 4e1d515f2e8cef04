#include "engine/brdWinAPI.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/gl.h"
#include "engine/platform.h"

bool Running = false;

namespace {

constexpr std::string_view kModule = "brdWinAPI";

std::string_view FailureMessage(WindowFailure failure) {
  switch (failure) {
    case WindowFailure::RegisterClass: return "Could not register brdWindow!";
    case WindowFailure::DisplayMode: return "Screen resolution is not supported by your gfx card!";
    case WindowFailure::CreateWindow: return "Could not create brdWindow!";
    case WindowFailure::InitGl: return "Could not initialise brdWindow!";
    case WindowFailure::None: break;
  }
  return {};
}

}  // namespace

void OpenWindow(const char* title, int width, int height, int bits, bool fullscreen) {
  Platform& platform = CurrentPlatform();
  WindowFailure failure = platform.OpenWindow({title, width, height, bits, fullscreen});
  if (failure != WindowFailure::None) ReportError(kModule, FailureMessage(failure));
  Running = true;
  if (const char* missing =
          LoadGlFunctions([&](const char* name) { return platform.GlProcAddress(name); })) {
    ReportError(kModule, std::string("OpenGL entry point not found: ") + missing);
  }
}

void CloseWindow() {
  CurrentPlatform().CloseWindow();
  Running = false;
}

void PumpWindowMessage() {
  if (CurrentPlatform().PumpMessage() == PumpResult::Quit) Running = false;
}

void SwapMainBuffers() { CurrentPlatform().SwapBuffers(); }

void ReportError(std::string_view module, std::string_view message) {
  const std::string text = std::string("Sorry, but the following module had something to say:\r\n\r\n") +
                           std::string(module) + "\r\n" + std::string(message) + "\r\n";
  std::FILE* file = std::fopen("error.txt", "wb");
  if (!file || std::fwrite(text.data(), 1, text.size(), file) != text.size() ||
      std::fclose(file) != 0) {
    // The report itself failed: a plain I/O failure, without the releases.
    std::fputs("error.txt: could not be written\n", stderr);
    std::_Exit(2);
  }
  std::fprintf(stderr,
               "Sorry, but the following module had something to say:\n\n%.*s\n%.*s\n",
               static_cast<int>(module.size()), module.data(), static_cast<int>(message.size()),
               message.data());
  CurrentPlatform().CloseWindow();
  std::exit(1);
}
