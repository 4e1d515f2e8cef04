// brdWinAPI: the production window, its GL context and the single fatal-error
// path of the program. The platform backend does the window work; this module
// owns the running flag's meaning, the failure messages and error.txt.
#pragma once

#include <string>
#include <string_view>

// Set once the window is open, cleared when a pumped message asks to quit
// (Escape, close button) and when the window closes; the frame loop runs
// while it is set. Written only here, on the main thread.
extern bool Running;

// Opens the window and GL context and resolves every GL entry point. Returns
// only on success; every failure ends the process through ReportError.
void OpenWindow(const char* title, int width, int height, int bits, bool fullscreen);

// Releases context, window, display mode and cursor.
void CloseWindow();

// Handles at most one waiting window message and clears Running when it
// asks the show to stop.
void PumpWindowMessage();

// Swaps the window's buffers.
void SwapMainBuffers();

// Writes error.txt (four CR LF lines) and the same lines to standard error,
// releases the window as CloseWindow does and ends the process with status 1.
// When error.txt cannot be written, standard error says so as well, and after
// the same releases the status is 3. A tool's handler (below) comes first.
[[noreturn]] void ReportError(std::string_view module, std::string_view message);

// A tool that runs the show inside itself (the capture) takes the fatal
// reports over: its handler gets each one as a single line ("module: message"
// from ReportError, "file: reason" from the file layer) and does not return:
// it throws to unwind into the tool's own error path. Then no error.txt is
// written and the exit status is the tool's. Null, the start, keeps the
// show's own reports.
using FatalReportHandler = void (*)(const std::string& line);
void SetFatalReportHandler(FatalReportHandler handler);
// Hands line to the installed handler; returns when there is none.
void OfferFatalReport(const std::string& line);
