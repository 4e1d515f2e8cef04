// Hands finished frames from the drawing thread to a writer thread of their
// own, so that drawing frame n + 1 overlaps writing frame n (into ffmpeg's
// pipe or a PNG). Frames are copied into a few slots made up front: pushing
// allocates nothing and waits only when every slot is still being written.
// Frames are written one at a time, in the order they were pushed.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class FrameQueue {
 public:
  // Writes one frame; index counts the pushed frames from 0. Throws on
  // failure, any exception: that stops the queue, later frames are dropped
  // and Push returns false.
  using Writer = std::function<void(const uint8_t* frame, int64_t index)>;

  FrameQueue(size_t frameBytes, size_t slots, Writer writer);
  FrameQueue(const FrameQueue&) = delete;
  FrameQueue& operator=(const FrameQueue&) = delete;
  ~FrameQueue();  // Finish

  // Copies frameBytes from frame into a free slot. False once a write has
  // failed.
  bool Push(const uint8_t* frame);
  // Waits until every pushed frame is written (or the writer failed) and
  // ends the thread. True when every write succeeded.
  bool Finish();
  bool Failed() const { return failed_; }
  // The failed write's exception message; read after Finish.
  const std::string& Error() const { return error_; }

 private:
  void WriteLoop();
  // Runs the writer on one frame; false with error_ when it threw.
  bool Write(const uint8_t* frame);

  const size_t frameBytes_;
  Writer writer_;
  std::vector<std::vector<uint8_t>> slots_;
  std::mutex mutex_;
  std::condition_variable changed_;
  size_t first_ = 0;   // slot of the oldest unwritten frame
  size_t filled_ = 0;  // frames pushed but not yet written
  int64_t written_ = 0;
  bool closing_ = false;
  std::atomic<bool> failed_{false};
  std::string error_;  // written by the queue's thread before failed_ is set
  std::thread thread_;
};
