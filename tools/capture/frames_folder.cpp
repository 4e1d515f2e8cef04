#include "tools/capture/frames_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "tools/common/files.h"
#include "tools/common/tool_main.h"

namespace fs = std::filesystem;

namespace {

// Passes over a folder before giving up on removing it: each pass removes
// what the one before missed (a file made meanwhile by the writer thread).
constexpr int kRemovalPasses = 1000;

// What a folder under the output's name holds.
enum class Contents { Nothing, OnlyFrames, Other };

bool IsFrameName(const std::string& name) {
  return name.starts_with("frame-") && name.ends_with(".png");
}

Contents FolderContents(const std::string& folder) {
  Contents contents = Contents::Nothing;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    if (!entry.is_regular_file(error) || !IsFrameName(entry.path().filename().string()))
      return Contents::Other;
    contents = Contents::OnlyFrames;
  }
  return contents;
}

// ToolError when a folder with these contents may not be replaced.
void RefuseToReplace(const std::string& name, Contents contents, bool replace) {
  if (contents == Contents::Nothing) return;
  if (contents == Contents::Other) {
    throw tools::ToolError(name +
                           " holds files other than frames; frames go into a new "
                           "folder, an empty one or one of earlier frames (with -y)");
  }
  if (!replace) throw tools::OutputExists(name, "frames");
}

std::string CannotWrite(const std::string& name, const std::string& why) {
  return "cannot write " + name + ": " + why;
}

// The stop signals blocked in this thread for the object's life, so that
// the handler finds every name as it was before or after the steps within.
class StopSignalsBlocked {
 public:
  StopSignalsBlocked() {
    sigset_t stops;
    sigemptyset(&stops);
    for (const int stop : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stops, stop);
    pthread_sigmask(SIG_BLOCK, &stops, &before_);
  }
  ~StopSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
  StopSignalsBlocked(const StopSignalsBlocked&) = delete;
  StopSignalsBlocked& operator=(const StopSignalsBlocked&) = delete;

 private:
  sigset_t before_;
};

// Swaps what two names hold. On a file system that cannot swap in one step,
// through a third name; the caller has the stop signals blocked.
bool Exchange(const std::string& a, const std::string& b) {
  if (renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  const std::string aside = a + ".swap";
  if (rename(a.c_str(), aside.c_str()) != 0) return false;
  if (rename(b.c_str(), a.c_str()) != 0) {
    const int error = errno;
    rename(aside.c_str(), a.c_str());
    errno = error;
    return false;
  }
  if (rename(aside.c_str(), b.c_str()) == 0) return true;
  const int error = errno;
  rename(a.c_str(), b.c_str());
  rename(aside.c_str(), a.c_str());
  errno = error;
  return false;
}

// Flushes a folder's list of names to the disk.
bool FlushFolder(const std::string& folder) {
  const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return false;
  const bool flushed = fsync(descriptor) == 0 || errno == EINVAL;
  close(descriptor);
  return flushed;
}

std::string ParentOf(const std::string& name) {
  const fs::path path = name;
  return path.has_parent_path() ? path.parent_path().string() : ".";
}

}  // namespace

void CheckFramesFolder(const std::string& name, bool replace) {
  std::error_code error;
  const fs::file_status status = fs::symlink_status(name, error);
  // A link would be replaced by the folder, not followed.
  if (fs::is_symlink(status))
    throw tools::ToolError(CannotWrite(name, "a symbolic link; name the folder itself"));
  if (fs::exists(status) && !fs::is_directory(status))
    throw tools::ToolError(CannotWrite(name, "not a folder"));
  if (fs::is_directory(status)) RefuseToReplace(name, FolderContents(name), replace);
  const std::string parent = ParentOf(name);
  if (!fs::is_directory(parent, error))
    throw tools::ToolError(CannotWrite(name, "No such file or directory"));
  // The new folder is made beside the name.
  if (access(parent.c_str(), W_OK) != 0)
    throw tools::ToolError(CannotWrite(name, std::strerror(errno)));
}

PendingFramesFolder::PendingFramesFolder(const std::string& name, bool replace)
    : name_(name), replace_(replace) {
  const StopSignalsBlocked blocked;
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary_ = name + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(attempt);
    if (temporary_.size() >= sizeof signalPath_)
      throw tools::ToolError(CannotWrite(name, std::strerror(ENAMETOOLONG)));
    if (mkdir(temporary_.c_str(), 0777) == 0) {
      std::memcpy(signalPath_, temporary_.c_str(), temporary_.size() + 1);
      removedOnSignal_.emplace(RemoveOnSignal, this);
      return;
    }
    if (errno != EEXIST) break;
  }
  throw tools::ToolError(CannotWrite(name, std::strerror(errno)));
}

PendingFramesFolder::~PendingFramesFolder() {
  if (!committed_) RemoveFolderOfFiles(temporary_.c_str());
}

void PendingFramesFolder::Commit() {
  if (!FlushFolder(temporary_)) throw tools::ToolError(CannotWrite(name_, std::strerror(errno)));
  {
    const StopSignalsBlocked blocked;
    std::error_code error;
    const bool folder = fs::is_directory(fs::symlink_status(name_, error));
    if (folder) RefuseToReplace(name_, FolderContents(name_), replace_);
    // Without -y a plain rename: it replaces only an empty folder and fails
    // on anything else that took the name meanwhile.
    const bool placed = folder && replace_ ? Exchange(temporary_, name_)
                                           : rename(temporary_.c_str(), name_.c_str()) == 0;
    if (!placed) {
      if (errno == ENOTEMPTY || errno == EEXIST || errno == ENOTDIR || errno == EISDIR)
        throw tools::ToolError(name_ + " appeared during the run and is kept");
      throw tools::ToolError(CannotWrite(name_, std::strerror(errno)));
    }
    committed_ = true;
    FlushFolder(ParentOf(name_));
  }
  // The earlier run's frames, swapped into the temporary name, go now; a
  // signal on the way still removes them.
  if (!RemoveFolderOfFiles(temporary_.c_str()))
    tools::Note("could not remove the earlier frames, now in " + temporary_);
  removedOnSignal_.reset();
}

void PendingFramesFolder::RemoveOnSignal(void* folder) {
  RemoveFolderOfFiles(static_cast<PendingFramesFolder*>(folder)->signalPath_);
}

bool RemoveFolderOfFiles(const char* folder) {
  for (int pass = 0; pass < kRemovalPasses; ++pass) {
    const int descriptor = open(folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) return errno == ENOENT;
    alignas(dirent64) char entries[4096];
    for (ssize_t got; (got = getdents64(descriptor, entries, sizeof entries)) > 0;) {
      for (ssize_t at = 0; at < got;) {
        const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
        at += entry->d_reclen;
        const char* file = entry->d_name;
        if (std::strcmp(file, ".") != 0 && std::strcmp(file, "..") != 0)
          unlinkat(descriptor, file, 0);
      }
    }
    close(descriptor);
    if (rmdir(folder) == 0 || errno == ENOENT) return true;
    if (errno != ENOTEMPTY && errno != EEXIST) return false;
  }
  return false;
}
