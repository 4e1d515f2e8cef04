// The exit for a data file that is missing or cannot be read: unlike the
// fatal report of brdWinAPI it writes no error.txt. One line on standard error
// names the file and the reason, and the file layer's I/O code becomes the
// exit status (2 missing, 100 short read), so scripts can tell them apart.
// A tool's fatal-report handler (engine/brdWinAPI.h) comes first.
#pragma once

#include <string>
#include <string_view>

// Prints "<fileName>: <reason>", releases the window and display mode (so no
// fullscreen mode outlives the process) and exits with status.
[[noreturn]] void ExitWithFileError(std::string_view fileName, std::string_view reason, int status);

// What the file system says against reading fileName, in a few words:
// "file not found", "permission denied", "data is a file, not a folder",
// "a folder, not a file"; empty when it opens as a file.
std::string UnreadableReason(const std::string& fileName);
