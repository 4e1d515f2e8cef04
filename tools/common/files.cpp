#include "tools/common/files.h"

#include <fcntl.h>

#include <algorithm>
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

PendingOutput::PendingOutput(const std::string& name) : name_(name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary_ = name + ".tmp" + std::to_string(QH_GETPID()) + "-" + std::to_string(attempt);
    descriptor_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_BINARY, 0666);
    if (descriptor_ >= 0) return;
    if (errno != EEXIST) break;
  }
  throw ToolError(ErrnoText(name, errno));
}

PendingOutput::~PendingOutput() {
  if (descriptor_ >= 0) ::close(descriptor_);
  if (!committed_) std::remove(temporary_.c_str());
}

void PendingOutput::Commit() {
  const bool closed = ::close(descriptor_) == 0;
  const int error = errno;
  descriptor_ = -1;
  if (!closed) throw ToolError(ErrnoText(name_, error));
  std::error_code renameError;
  fs::rename(temporary_, name_, renameError);
  if (renameError) throw ToolError(name_ + ": " + renameError.message());
  committed_ = true;
}

void WriteOutput(const std::string& name, std::span<const uint8_t> bytes) {
  if (IsStandardStream(name)) {
    std::fflush(stdout);
    SetBinary(stdout);
    if (!WriteAll(1, bytes))
      throw ToolError(std::string("standard output: ") + std::strerror(errno));
    return;
  }
  PendingOutput output(name);
  if (!WriteAll(output.Descriptor(), bytes)) throw ToolError(ErrnoText(name, errno));
  output.Commit();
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
      (extension.empty() ? std::string("no extension") : "unknown extension ." + extension) +
      " (use " + list + ")");
}

}  // namespace tools
