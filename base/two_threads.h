// Work split in two halves over the caller's thread and one more, for the
// decoders and generators whose halves touch disjoint memory. Used while
// loading, never in the frame loop: each call starts and ends its thread.
#pragma once

#include <exception>
#include <system_error>
#include <thread>

// Runs work(0) on a thread of its own and work(1) on the caller's, and
// returns when both are done. An exception from either half reaches the
// caller after both have finished (the first half's when both throw). Where
// no thread can be started (a browser build without threads, a process out
// of threads) both halves run on the caller, 0 then 1: a result must not
// depend on which thread runs a half.
template <class Work>
void RunOnTwoThreads(Work&& work) {
#if !defined(__EMSCRIPTEN__) || defined(__EMSCRIPTEN_PTHREADS__)
  std::exception_ptr otherFailure;
  std::thread other;
  try {
    other = std::thread([&] {
      try {
        work(0);
      } catch (...) {
        otherFailure = std::current_exception();
      }
    });
  } catch (const std::system_error&) {
    // No second thread: both halves below.
  }
  if (other.joinable()) {
    std::exception_ptr ownFailure;
    try {
      work(1);
    } catch (...) {
      ownFailure = std::current_exception();
    }
    other.join();
    if (otherFailure) std::rethrow_exception(otherFailure);
    if (ownFailure) std::rethrow_exception(ownFailure);
    return;
  }
#endif
  work(0);
  work(1);
}
