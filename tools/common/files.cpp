#include "tools/common/files.h"

#include <fcntl.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#include <process.h>
#include <windows.h>
#define QH_GETPID _getpid
#else
#include <unistd.h>
#define QH_GETPID getpid
#endif

#include "tools/common/arguments.h"
#include "tools/common/tool_main.h"
#include "tools/common/write_all.h"

namespace tools {
namespace {

namespace fs = std::filesystem;

#ifndef O_BINARY
constexpr int O_BINARY = 0;
#endif

void SetBinary(std::FILE* stream) {
#ifdef _WIN32
  _setmode(_fileno(stream), _O_BINARY);
#else
  (void)stream;
#endif
}

std::string ErrnoText(const std::string& name, int error) {
  if (error == ENOENT) return name + ": file not found";
  if (error == EISDIR) return name + ": is a folder, not a file";
  if (error == ENOTDIR) return name + ": a part of the path is a file, not a folder";
  if (error == EACCES || error == EPERM) return name + ": permission denied";
  return name + ": " + std::strerror(error);
}

// The message for an output that could not be made beside its name, where
// "file not found" would mislead.
std::string OutputErrnoText(const std::string& name, int error) {
  const fs::path folder = fs::path(name).parent_path();
  const std::string shown = folder.empty() ? std::string(".") : folder.string();
  std::error_code ignored;
  if (error == ENOENT && fs::exists(folder, ignored)) error = ENOTDIR;  // Windows says ENOENT
  if (error == ENOENT) return name + ": no folder " + shown;
  if (error == EACCES) return name + ": permission denied (cannot write in " + shown + ")";
  return ErrnoText(name, error);
}

// The file's bytes on the disk, not only in the system's cache, so that a
// crash after the rename cannot leave an empty or partial file in place.
bool FlushToDisk(int descriptor) {
#ifdef _WIN32
  return _commit(descriptor) == 0;
#else
  while (fsync(descriptor) != 0) {
    if (errno == EINVAL) return true;  // a file system without the notion
    if (errno != EINTR) return false;
  }
  return true;
#endif
}

// Puts from in place as to unless to exists; false with errno set (EEXIST
// when it does). A hard link is atomic; on file systems without them the
// name is taken by an exclusive empty file first, then replaced, and that
// claim is given up again when the rename fails or a signal comes first.
bool MoveWithoutReplacing(const std::string& from, const std::string& to) {
#ifdef _WIN32
  if (MoveFileExW(fs::path(from).c_str(), fs::path(to).c_str(), MOVEFILE_WRITE_THROUGH))
    return true;
  const DWORD failure = GetLastError();
  errno = failure == ERROR_ALREADY_EXISTS || failure == ERROR_FILE_EXISTS ? EEXIST : EACCES;
  return false;
#else
  if (link(from.c_str(), to.c_str()) == 0) {
    unlink(from.c_str());  // at worst a second name of the whole file stays
    return true;
  }
  if (errno != EPERM && errno != ENOTSUP && errno != EXDEV && errno != ENOSYS) return false;
  RemovedOnSignal claim;
  const int claimed = claim.Create(to, O_WRONLY);
  if (claimed < 0) return false;
  ::close(claimed);
  if (std::rename(from.c_str(), to.c_str()) == 0) return true;
  const int error = errno;
  unlink(to.c_str());
  errno = error;
  return false;
#endif
}

}  // namespace

InputFile::InputFile(const std::string& name)
    : name_(name), file_(IsStandardStream(name) ? stdin : std::fopen(name.c_str(), "rb")) {
  if (!file_) {
    const int error = errno;
    std::error_code ignored;
    throw ToolError(ErrnoText(name, fs::is_directory(name, ignored) ? EISDIR : error));
  }
  if (file_ == stdin) SetBinary(stdin);
}

InputFile::~InputFile() {
  if (file_ != stdin) std::fclose(file_);
}

void InputFile::Read(std::vector<uint8_t>& bytes, size_t count) {
  uint8_t block[1 << 16];
  while (count > 0) {
    const size_t got = std::fread(block, 1, std::min(count, sizeof block), file_);
    bytes.insert(bytes.end(), block, block + got);
    count -= got;
    if (got > 0) continue;
    if (std::ferror(file_)) throw ToolError(ErrnoText(name_, errno));
    return;
  }
}

void InputFile::ReadAll(std::vector<uint8_t>& bytes, size_t limit, const char* what) {
  if (bytes.size() <= limit) Read(bytes, limit + 1 - bytes.size());
  if (bytes.size() > limit) {
    throw ToolError(name_ + ": larger than " + std::to_string(limit) + " bytes, more than " + what +
                    " holds");
  }
}

std::vector<uint8_t> ReadInput(const std::string& name, size_t limit, const char* what) {
  std::vector<uint8_t> bytes;
  InputFile(name).ReadAll(bytes, limit, what);
  return bytes;
}

OutputExists::OutputExists(const std::string& name) : ToolError(name + " exists; -y replaces it") {}

OutputExists::OutputExists(const std::string& folder, const std::string& what)
    : ToolError(folder + " already holds " + what + "; -y replaces them") {}

PendingOutput::PendingOutput(const std::string& name, Existing existing)
    : name_(name), existing_(existing) {
  std::error_code statusError;
  const fs::file_status status = fs::status(name, statusError);
  if (fs::is_directory(status)) throw ToolError(ErrnoText(name, EISDIR));
  if (existing == Existing::Keep && fs::exists(status)) throw OutputExists(name);
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary_ = name + ".tmp" + std::to_string(QH_GETPID()) + "-" + std::to_string(attempt);
    descriptor_ = removed_.Create(temporary_, O_WRONLY | O_BINARY);
    if (descriptor_ >= 0) return;
    if (errno != EEXIST) break;
  }
  throw ToolError(OutputErrnoText(name, errno));
}

PendingOutput::~PendingOutput() {
  if (descriptor_ >= 0) ::close(descriptor_);
  if (!committed_) std::remove(temporary_.c_str());
}

void PendingOutput::Write(std::span<const uint8_t> bytes) {
  if (!WriteAll(descriptor_, bytes)) throw ToolError(ErrnoText(name_, errno));
}

void PendingOutput::Commit() {
  bool written = FlushToDisk(descriptor_);
  int error = errno;
  if (::close(descriptor_) != 0 && written) {
    written = false;
    error = errno;
  }
  descriptor_ = -1;
  if (!written) throw ToolError(ErrnoText(name_, error));
  Place();
  committed_ = true;
}

void PendingOutput::Place() {
  if (existing_ == Existing::Keep) {
    if (MoveWithoutReplacing(temporary_, name_)) return;
    if (errno == EEXIST) throw OutputExists(name_);
    throw ToolError(ErrnoText(name_, errno));
  }
  std::error_code renameError;
  fs::rename(temporary_, name_, renameError);
  if (renameError) throw ToolError(ErrnoText(name_, renameError.default_error_condition().value()));
}

void WriteOutput(const std::string& name, std::span<const uint8_t> bytes, Existing existing) {
  if (IsStandardStream(name)) {
    std::fflush(stdout);
    SetBinary(stdout);
    if (!WriteAll(1, bytes)) throw ToolError(StandardOutputText(errno));
    return;
  }
  PendingOutput output(name, existing);
  output.Write(bytes);
  output.Commit();
}

std::string StandardOutputText(int error) {
  if (error == EBADF) return "standard output: closed";
  return std::string("standard output: ") + std::strerror(error);
}

void Print(const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  const int printed = std::vfprintf(stdout, format, arguments);
  const int error = errno;
  va_end(arguments);
  if (printed < 0) throw ToolError(StandardOutputText(error));
}

void ReserveStandardStreams() {
#ifndef _WIN32
  // Open the opposite way, so that every read of a closed input and every
  // write to a closed output fails (EBADF) instead of reaching /dev/null.
  const int modes[] = {O_WRONLY, O_RDONLY, O_RDONLY};
  for (int descriptor = 0; descriptor < 3; ++descriptor) {
    if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
    const int opened = ::open("/dev/null", modes[descriptor]);
    if (opened >= 0 && opened != descriptor) {
      dup2(opened, descriptor);
      ::close(opened);
    }
  }
#endif
}

void FinishStandardOutput() {
  // A write that failed on the way (full disk, /dev/full, closed) leaves the
  // error mark; the final flush most often fails the same way and says why.
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0;
  const int error = errno;
  if (flushed && !std::ferror(stdout)) return;
  throw ToolError(error != 0 ? StandardOutputText(error)
                             : std::string("standard output: the text could not be written"));
}

void RefuseSameFile(const std::string& input, const std::string& output) {
  if (IsStandardStream(input) || IsStandardStream(output)) return;
  std::error_code error;
  if (fs::equivalent(input, output, error) && !error) {
    throw ToolError(output + ": is the input file too (choose another output)");
  }
}

std::string Extension(const std::string& name) {
  const std::string file = fs::path(name).filename().string();
  const size_t dot = file.find_last_of('.');
  if (dot == std::string::npos || dot == 0) return "";
  std::string extension = file.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

void RequireExtension(const std::string& name, std::initializer_list<const char*> allowed) {
  if (IsStandardStream(name)) return;
  const std::string extension = Extension(name);
  std::string list;
  size_t left = allowed.size();
  for (const char* candidate : allowed) {
    if (extension == candidate) return;
    list += std::string(list.empty() ? "" : --left == 1 ? " or " : ", ") + "." + candidate;
  }
  throw UsageError(
      name + ": " +
      (extension.empty() ? std::string("no extension") : "unknown extension ." + Shown(extension)) +
      " (use " + list + ")");
}

}  // namespace tools
