/*
 * Gives the program one fatal exit path: ReportError offers the line to a tool's handler, writes
 * error.txt, echoes it to standard error, closes the window and exits. OpenWindow sets Running
 * once the platform has opened the window; PumpWindowMessage and CloseWindow clear it. The handler
 * pointer is module state, set by SetFatalReportHandler and read on every report.
 */
#include "engine/brdWinAPI.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/gl.h"
#include "engine/platform.h"

bool Running = false;

namespace {

constexpr std::string_view kModule = "brdWinAPI";

FatalReportHandler fatalReportHandler = nullptr;

// None maps to an empty view, which OpenWindow never passes because it reports only on failure.
std::string_view FailureMessage(WindowFailure failure) {
  switch (failure) {
    case WindowFailure::RegisterClass:
      return "Could not register brdWindow!";
    case WindowFailure::DisplayMode:
      return "Screen resolution is not supported by your gfx card!";
    case WindowFailure::CreateWindow:
      return "Could not create brdWindow!";
    case WindowFailure::InitGl:
      return "Could not initialise brdWindow!";
    case WindowFailure::None:
      break;
  }
  return {};
}

// Exit statuses of a fatal error. A missing or unreadable data file has the
// file layer's own (2, 100), so a script can tell all of them apart.
constexpr int kReportedStatus = 1;
constexpr int kReportNotWrittenStatus = 3;  // error.txt could not be written

// Replaces error.txt in the working directory with text; false when it
// cannot be created or written in full.
bool WriteReportFile(const std::string& text) {
  std::FILE* file = std::fopen("error.txt", "wb");
  if (!file) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // fclose runs even after a short fwrite, so the handle is always released; a failed close also
  // counts as not written.
  return std::fclose(file) == 0 && written;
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

void SwapMainBuffers() {
  CurrentPlatform().SwapBuffers();
}

void SetFatalReportHandler(FatalReportHandler handler) {
  fatalReportHandler = handler;
}

void OfferFatalReport(const std::string& line) {
  if (fatalReportHandler) fatalReportHandler(line);
}

void ReportError(std::string_view module, std::string_view message) {
  // The handler goes first and, by its contract, does not return, so when one is installed nothing
  // below runs.
  OfferFatalReport(std::string(module) + ": " + std::string(message));
  const std::string text =
      std::string("Sorry, but the following module had something to say:\r\n\r\n") +
      std::string(module) + "\r\n" + std::string(message) + "\r\n";
  const bool written = WriteReportFile(text);
  std::fprintf(stderr, "Sorry, but the following module had something to say:\n\n%.*s\n%.*s\n",
               static_cast<int>(module.size()), module.data(), static_cast<int>(message.size()),
               message.data());
  if (!written) std::fputs("error.txt: could not be written\n", stderr);
  std::fflush(stderr);
  CurrentPlatform().CloseWindow();
  // For example, a working directory that cannot be written makes WriteReportFile false, so the
  // process ends with 3 instead of 1.
  std::exit(written ? kReportedStatus : kReportNotWrittenStatus);
}
