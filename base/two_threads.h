// Work split in two halves over the caller's thread and one more, for the
// decoders and generators whose halves touch disjoint memory. Used while
// loading, never in the frame loop: each call starts and ends its thread.
#pragma once

#include <exception>
#include <system_error>
#include <thread>

namespace two_threads_detail {

// Runs work(half) and hands back its exception instead of letting it out.
template <class Work>
std::exception_ptr RunHalf(Work& work, int half) noexcept {
  try {
    work(half);
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

inline void RethrowFirst(const std::exception_ptr& first, const std::exception_ptr& second) {
  if (first) std::rethrow_exception(first);
  if (second) std::rethrow_exception(second);
}

}  // namespace two_threads_detail

// Both halves on the caller, 0 then 1, with RunOnTwoThreads' promise: the
// second half runs even when the first throws, and the caller gets the
// exception afterwards (the first half's when both throw).
template <class Work>
void RunHalvesInTurn(Work&& work) {
  const std::exception_ptr first = two_threads_detail::RunHalf(work, 0);
  const std::exception_ptr second = two_threads_detail::RunHalf(work, 1);
  two_threads_detail::RethrowFirst(first, second);
}

// Runs work(0) on a thread of its own and work(1) on the caller's, and
// returns when both are done. An exception from either half reaches the
// caller after both have finished (the first half's when both throw). Where
// no thread can be started (a build without threads, which defines
// QUILLHAVEN_WITHOUT_THREADS (base/CMakeLists.txt), or a process out of
// threads) both halves run in turn on the caller (RunHalvesInTurn): a result
// must not depend on which thread runs a half.
template <class Work>
void RunOnTwoThreads(Work&& work) {
#ifndef QUILLHAVEN_WITHOUT_THREADS
  std::exception_ptr failures[2];
  std::thread other;
  try {
    other = std::thread([&] { failures[0] = two_threads_detail::RunHalf(work, 0); });
  } catch (const std::system_error&) {
    // No second thread: both halves below.
  }
  if (other.joinable()) {
    failures[1] = two_threads_detail::RunHalf(work, 1);
    other.join();
    two_threads_detail::RethrowFirst(failures[0], failures[1]);
    return;
  }
#endif
  RunHalvesInTurn(work);
}
