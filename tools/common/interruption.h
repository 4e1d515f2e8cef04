// A tool stopped from outside leaves nothing half-made. Ctrl+C (SIGINT),
// SIGTERM or SIGHUP while a tool runs:
//   1. runs the registered hooks (a child process to stop before the file
//      it writes is removed),
//   2. removes every registered temporary file (PendingOutput registers its
//      own; tools/common/files.h),
//   3. prints one line, "NAME: interrupted" or "NAME: terminated",
//   4. ends the process by the same signal, so the shell reports 130 for
//      SIGINT, 143 for SIGTERM, 129 for SIGHUP, and a script running the
//      tool in a loop stops as well (Windows: exit status 128 + signal).
// RunTool installs the handler (tools/common/tool_main.h).
//
// The handler runs inside the signal: it may use only async-signal-safe
// calls, so the registries are fixed arrays of slots, written with the
// signals blocked in the registering thread and handed over by one atomic
// state per slot. A slot that another thread is filling or emptying at that
// moment is waited for (that thread has the signals blocked, so it is never
// the one the handler interrupted); a slot the handler has taken is never
// given back, as the process is about to end.
//
// Every signal disposition of a tool is set here:
// - the stop signals above, by SetSignalDispositions;
// - SIGXFSZ ignored, by SetSignalDispositions: a write over the file size
//   limit fails with an error the tool reports (and cleans up after)
//   instead of killing it mid-file; child processes inherit this;
// - SIGPIPE keeps its default: a reader that quits early (`texgen ops |
//   head`) ends the tool quietly, and the shell reports 141, never 0. A
//   write to a closed or full standard output fails with a message and
//   status 1 (RunTool checks standard output before it returns). A tool
//   that feeds a child process through a pipe calls IgnoreBrokenPipes, so
//   that a child that dies shows as a failed write.
#pragma once

#include <cstddef>
#include <string>

namespace tools {

// Installs the stop handler and ignores SIGXFSZ; the handler's line starts
// with toolName, which must outlive the process's work (a string literal).
void SetSignalDispositions(const char* toolName);

// From now on a write into a pipe whose reader is gone fails with EPIPE
// instead of ending the process.
void IgnoreBrokenPipes();

// The registries' capacity: outputs and hooks alive at one time.
inline constexpr size_t kMaxRemovedOnSignal = 16;
inline constexpr size_t kMaxSignalHooks = 4;
inline constexpr size_t kMaxRemovedPathBytes = 4096;  // the longest path a system opens, with its 0

// A file created exclusively and registered for removal, with no moment in
// between at which a signal would leave it behind. Released (unregistered)
// by Release or the destructor, never removed by them: the owner removes or
// renames the file first, then releases it.
class RemovedOnSignal {
 public:
  RemovedOnSignal() = default;
  ~RemovedOnSignal() { Release(); }
  RemovedOnSignal(const RemovedOnSignal&) = delete;
  RemovedOnSignal& operator=(const RemovedOnSignal&) = delete;

  // Opens path with O_CREAT | O_EXCL and openFlags; the descriptor, or -1
  // with errno set (EEXIST when the name is taken, ENAMETOOLONG when it does
  // not fit a slot). ToolError when every slot is in use.
  int Create(const std::string& path, int openFlags);
  void Release();

 private:
  int slot_ = -1;
};

// A hook that runs first when a signal stops the tool, for as long as the
// object lives: for example to kill and reap a child process that writes
// into a RemovedOnSignal file, so that it cannot recreate or hold it. The
// hook runs inside the signal handler: async-signal-safe calls only (kill,
// waitpid, close, write). ToolError when every slot is in use.
class SignalHook {
 public:
  SignalHook(void (*hook)(void* context), void* context);
  ~SignalHook();
  SignalHook(const SignalHook&) = delete;
  SignalHook& operator=(const SignalHook&) = delete;

 private:
  int slot_ = -1;
};

}  // namespace tools
