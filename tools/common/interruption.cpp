#include "tools/common/interruption.h"

#include <fcntl.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

#ifdef _WIN32
#include <io.h>
#else
#include <pthread.h>
#include <unistd.h>
#endif

#include "tools/common/tool_main.h"
#include "tools/common/write_all.h"

namespace tools {
namespace {

// A slot's life: Free -> Busy (its owner fills it, signals blocked) -> Armed
// -> Free (its owner releases it), or Armed -> Taken by the handler, for good.
enum SlotState : int { kFree, kBusy, kArmed, kTaken };

struct RemovedSlot {
  std::atomic<int> state{kFree};
  char path[kMaxRemovedPathBytes];
};

struct HookSlot {
  std::atomic<int> state{kFree};
  void (*hook)(void*) = nullptr;
  void* context = nullptr;
};

static_assert(std::atomic<int>::is_always_lock_free, "the handler reads the states");

RemovedSlot removedSlots[kMaxRemovedOnSignal];
HookSlot hookSlots[kMaxSignalHooks];

constexpr int kStopSignals[] = {
    SIGINT,
    SIGTERM,
#ifdef SIGHUP
    SIGHUP,
#endif
};

// The handler's lines, made when it is installed: "NAME: interrupted\n".
char interruptedLine[128];
char terminatedLine[128];

#ifndef _WIN32
pid_t toolProcess = 0;
#endif

[[noreturn]] void WaitForTheEnd() {
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

// Blocks the stop signals in this thread for the object's life, so the
// handler never interrupts a slot's owner halfway. Windows runs its handler
// on a thread of its own, so nothing needs blocking there.
class SignalsBlocked {
 public:
#ifdef _WIN32
  SignalsBlocked() = default;
#else
  SignalsBlocked() {
    sigset_t stops;
    sigemptyset(&stops);
    for (const int signal : kStopSignals) sigaddset(&stops, signal);
    pthread_sigmask(SIG_BLOCK, &stops, &before_);
  }
  ~SignalsBlocked() {
    pthread_sigmask(SIG_SETMASK, &before_, nullptr);
  }

 private:
  sigset_t before_;
#endif
};

// Free -> Busy for the calling owner; ToolError when all are in use.
template <typename Slot, size_t count>
int Claim(Slot (&slots)[count], const char* what) {
  for (size_t i = 0; i < count; ++i) {
    int free = kFree;
    if (slots[i].state.compare_exchange_strong(free, kBusy)) return static_cast<int>(i);
  }
  throw ToolError(std::string("more than ") + std::to_string(count) + " " + what + " at once");
}

// Armed -> Free by its owner. A slot the handler took stays taken: the
// process ends in a moment, and this thread waits for that.
template <typename Slot>
void Give(Slot& slot) {
  int armed = kArmed;
  if (!slot.state.compare_exchange_strong(armed, kFree)) WaitForTheEnd();
}

// Armed -> Taken by the handler; waits out an owner filling or emptying it.
template <typename Slot>
bool Take(Slot& slot) {
  for (;;) {
    int state = slot.state.load();
    if (state == kFree || state == kTaken) return false;
    if (state == kArmed && slot.state.compare_exchange_strong(state, kTaken)) return true;
  }
}

void WriteLine(const char* line) {
  WriteAll(2, std::span(reinterpret_cast<const uint8_t*>(line), std::strlen(line)));
}

extern "C" void OnStopSignal(int signal) {
#ifndef _WIN32
  // A forked child before its exec owns none of the slots.
  if (getpid() != toolProcess) _exit(128 + signal);
#endif
  static std::atomic_flag stopping = ATOMIC_FLAG_INIT;
  if (stopping.test_and_set()) WaitForTheEnd();  // another thread cleans up
  for (HookSlot& slot : hookSlots)
    if (Take(slot)) slot.hook(slot.context);
  for (RemovedSlot& slot : removedSlots)
    if (Take(slot)) {
#ifdef _WIN32
      _unlink(slot.path);
#else
      unlink(slot.path);
#endif
    }
  WriteLine(signal == SIGINT ? interruptedLine : terminatedLine);
#ifndef _WIN32
  // Ended by the signal itself, so the parent sees how the tool ended.
  std::signal(signal, SIG_DFL);
  sigset_t own;
  sigemptyset(&own);
  sigaddset(&own, signal);
  raise(signal);
  pthread_sigmask(SIG_UNBLOCK, &own, nullptr);
#endif
  _exit(128 + signal);
}

void MakeLine(char (&line)[128], const char* toolName, const char* what) {
  line[0] = '\0';
  std::strncat(line, toolName, sizeof line - 20);
  std::strcat(line, ": ");
  std::strcat(line, what);
  std::strcat(line, "\n");
}

}  // namespace

void SetSignalDispositions(const char* toolName) {
#ifdef SIGXFSZ
  std::signal(SIGXFSZ, SIG_IGN);
#endif
  MakeLine(interruptedLine, toolName, "interrupted");
  MakeLine(terminatedLine, toolName, "terminated");
#ifdef _WIN32
  for (const int signal : kStopSignals) std::signal(signal, OnStopSignal);
#else
  toolProcess = getpid();
  struct sigaction action = {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  for (const int signal : kStopSignals) sigaddset(&action.sa_mask, signal);
  for (const int signal : kStopSignals) {
    // A signal the caller chose to ignore (nohup) stays ignored.
    struct sigaction before;
    if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
#endif
}

void IgnoreBrokenPipes() {
#ifdef SIGPIPE
  std::signal(SIGPIPE, SIG_IGN);
#endif
}

int RemovedOnSignal::Create(const std::string& path, int openFlags) {
  Release();
  if (path.size() >= kMaxRemovedPathBytes) {
    errno = ENAMETOOLONG;
    return -1;
  }
  [[maybe_unused]] const SignalsBlocked blocked;
  const int slot = Claim(removedSlots, "outputs");
  std::memcpy(removedSlots[slot].path, path.c_str(), path.size() + 1);
  const int descriptor = ::open(path.c_str(), openFlags | O_CREAT | O_EXCL, 0666);
  const int error = errno;
  removedSlots[slot].state.store(descriptor >= 0 ? kArmed : kFree);
  if (descriptor >= 0) slot_ = slot;
  errno = error;
  return descriptor;
}

void RemovedOnSignal::Release() {
  if (slot_ < 0) return;
  Give(removedSlots[slot_]);
  slot_ = -1;
}

SignalHook::SignalHook(void (*hook)(void* context), void* context) {
  [[maybe_unused]] const SignalsBlocked blocked;
  slot_ = Claim(hookSlots, "signal hooks");
  hookSlots[slot_].hook = hook;
  hookSlots[slot_].context = context;
  hookSlots[slot_].state.store(kArmed);
}

SignalHook::~SignalHook() {
  Give(hookSlots[slot_]);
}

}  // namespace tools
