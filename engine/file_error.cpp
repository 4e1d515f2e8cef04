/*
 * Reports data files that cannot be read: UnreadableReason probes the path and turns the open
 * failure's errno into a short phrase; ExitWithFileError offers the line to the fatal-report
 * handler, prints it, closes the window and exits with the caller's status.
 */
#include "engine/file_error.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/brdWinAPI.h"

namespace {

// The first folder of path's parent chain that is not a folder but exists:
// what made the open fail with "not a directory".
std::string FileAmongFolders(const std::filesystem::path& path) {
  std::filesystem::path prefix;
  for (const std::filesystem::path& part : path.parent_path()) {
    prefix /= part;
    std::error_code error;
    // Folders that do not exist are passed over; for data/a.png/b.png where data/a.png is a file,
    // the loop returns data/a.png.
    if (std::filesystem::exists(prefix, error) && !std::filesystem::is_directory(prefix, error)) {
      return prefix.generic_string();
    }
  }
  return path.parent_path().generic_string();
}

}  // namespace

void ExitWithFileError(std::string_view fileName, std::string_view reason, int status) {
  OfferFatalReport(std::string(fileName) + ": " + std::string(reason));
  std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(fileName.size()), fileName.data(),
               static_cast<int>(reason.size()), reason.data());
  std::fflush(stderr);
  CloseWindow();
  std::exit(status);
}

std::string UnreadableReason(const std::string& fileName) {
  std::error_code error;
  if (std::filesystem::is_directory(fileName, error)) return "a folder, not a file";
  // Cleared first, so that a value left by an earlier call cannot be read as fopen's reason.
  errno = 0;
  if (std::FILE* file = std::fopen(fileName.c_str(), "rb")) {
    std::fclose(file);
    return {};
  }
  switch (errno) {
    case ENOENT:
      return "file not found";
    case EACCES:
      return "permission denied";
    case ENOTDIR:
      return FileAmongFolders(fileName) + " is a file, not a folder";
    default:
      return std::strerror(errno);
  }
}
