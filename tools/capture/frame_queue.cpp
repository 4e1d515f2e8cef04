/*
 * A ring of preallocated slots shared under one mutex: Push fills the slot after the filled ones,
 * the writer thread empties the oldest, and each wakes the other through changed_. Finish sets
 * closing_ so the thread drains what is left and returns.
 */
#include "tools/capture/frame_queue.h"

#include <cstring>
#include <exception>

FrameQueue::FrameQueue(size_t frameBytes, size_t slots, Writer writer)
    : frameBytes_(frameBytes),
      writer_(std::move(writer)),
      slots_(slots < 1 ? 1 : slots, std::vector<uint8_t>(frameBytes)),
      thread_(&FrameQueue::WriteLoop, this) {}

FrameQueue::~FrameQueue() {
  Finish();
}

bool FrameQueue::Push(const uint8_t* frame) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return filled_ < slots_.size() || failed_; });
  if (failed_) return false;
  // With 3 slots, first_ 2 and filled_ 2, the free slot is (2 + 2) % 3 = 1.
  const size_t slot = (first_ + filled_) % slots_.size();
  lock.unlock();
  // The slot is ours alone until filled_ counts it.
  std::memcpy(slots_[slot].data(), frame, frameBytes_);
  lock.lock();
  ++filled_;
  changed_.notify_all();
  return true;
}

bool FrameQueue::Finish() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
  return !failed_;
}

void FrameQueue::WriteLoop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return filled_ > 0 || closing_; });
    if (filled_ == 0) return;  // closing, and everything written
    const uint8_t* frame = slots_[first_].data();
    lock.unlock();
    // The writer reads the slot while Push may fill the others.
    const bool ok = !failed_ && Write(frame);
    lock.lock();
    ++written_;
    if (!ok) failed_ = true;
    first_ = (first_ + 1) % slots_.size();
    --filled_;
    changed_.notify_all();
  }
}

bool FrameQueue::Write(const uint8_t* frame) {
  try {
    writer_(frame, written_);
    return true;
  } catch (const std::exception& failure) {
    error_ = failure.what();
  } catch (...) {
    error_ = "frame " + std::to_string(written_) + " could not be written";
  }
  return false;
}
