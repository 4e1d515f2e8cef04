// brdWinAPI: the production window, its GL context and the single fatal-error
// path of the program. The platform backend does the window work; this module
// owns the running flag's meaning, the failure messages and error.txt.
#pragma once

#include <string_view>

// Set when the window is created, cleared when it is destroyed (Escape, close
// button); the frame loop runs while it is set. Written by the backend's
// window procedure on the main thread only.
extern bool Running;

// Opens the window and GL context and resolves every GL entry point. Returns
// only on success; every failure ends the process through ReportError.
void OpenWindow(const char* title, int width, int height, int bits, bool fullscreen);

// Releases context, window, display mode and cursor.
void CloseWindow();

// Swaps the window's buffers.
void SwapMainBuffers();

// Writes error.txt (four CR LF lines) and the same lines to standard error,
// releases the window as CloseWindow does and ends the process with status 1.
// When error.txt cannot be written, standard error says so as well, and after
// the same releases the status is 3.
[[noreturn]] void ReportError(std::string_view module, std::string_view message);
