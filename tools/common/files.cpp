#include "tools/common/files.h"

#include <fcntl.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#include <process.h>
#define QH_GETPID _getpid
#else
#include <unistd.h>
#define QH_GETPID getpid
#endif

#include "tools/common/tool_main.h"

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
  return name + ": " + std::strerror(error);
}

bool WriteAll(int descriptor, std::span<const uint8_t> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const auto wrote =
        ::write(descriptor, bytes.data() + done,
                static_cast<unsigned>(std::min<size_t>(bytes.size() - done, 1u << 30)));
    if (wrote <= 0) return false;
    done += static_cast<size_t>(wrote);
  }
  return true;
}

// A new file beside name that no other writer uses.
int CreateTemporary(const std::string& name, std::string& temporary) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = name + ".tmp" + std::to_string(QH_GETPID()) + "-" + std::to_string(attempt);
    const int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_BINARY, 0666);
    if (descriptor >= 0 || errno != EEXIST) return descriptor;
  }
  return -1;
}

}  // namespace

std::vector<uint8_t> ReadInput(const std::string& name) {
  const bool standard = IsStandardStream(name);
  std::FILE* file = standard ? stdin : std::fopen(name.c_str(), "rb");
  if (!file) throw ToolError(ErrnoText(name, errno));
  if (standard) SetBinary(stdin);
  std::vector<uint8_t> bytes;
  uint8_t block[1 << 16];
  for (size_t got; (got = std::fread(block, 1, sizeof block, file)) > 0;)
    bytes.insert(bytes.end(), block, block + got);
  const bool failed = std::ferror(file) != 0;
  const int error = errno;
  if (!standard) std::fclose(file);
  if (failed) throw ToolError(ErrnoText(name, error));
  return bytes;
}

void WriteOutput(const std::string& name, std::span<const uint8_t> bytes) {
  if (IsStandardStream(name)) {
    std::fflush(stdout);
    SetBinary(stdout);
    if (!WriteAll(1, bytes))
      throw ToolError(std::string("standard output: ") + std::strerror(errno));
    return;
  }
  std::string temporary;
  const int descriptor = CreateTemporary(name, temporary);
  if (descriptor < 0) throw ToolError(ErrnoText(name, errno));
  const bool written = WriteAll(descriptor, bytes);
  int error = errno;
  const bool closed = ::close(descriptor) == 0;
  if (written && !closed) error = errno;
  std::error_code renameError;
  if (written && closed) {
    fs::rename(temporary, name, renameError);
    if (!renameError) return;
  }
  std::remove(temporary.c_str());
  if (renameError) throw ToolError(name + ": " + renameError.message());
  throw ToolError(ErrnoText(name, error));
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
  for (const char* candidate : allowed) {
    if (extension == candidate) return;
    list += std::string(list.empty() ? "" : " or ") + "." + candidate;
  }
  throw UsageError(
      name + ": " +
      (extension.empty() ? std::string("no extension") : "unknown extension ." + extension) +
      " (use " + list + ")");
}

}  // namespace tools
