// Records a sound server source (a sink's monitor) with parec on a thread of
// its own, and timestamps every chunk as it arrives on the monotonic clock:
// the earliest arrival against each chunk's place in the recording gives the
// monotonic time of the recording's first frame.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

class MonitorRecorder {
 public:
  // Starts parec on source (e.g. "@DEFAULT_MONITOR@") at rate, 16-bit stereo.
  MonitorRecorder(const std::string& source, int rate);
  ~MonitorRecorder();

  bool Started() const { return pid_ > 0; }
  int64_t FramesSoFar() const { return frames_.load(std::memory_order_acquire); }
  // Stops parec and the reader thread.
  void Stop();

  // After Stop: the recording, and the monotonic time of its frame 0 in
  // nanoseconds (an upper bound, off by at most the quickest delivery).
  const std::vector<int16_t>& Samples() const { return samples_; }
  int64_t FirstFrameNs() const { return firstFrameNs_; }

 private:
  void Read(int fd);

  int rate_;
  pid_t pid_ = -1;
  std::thread reader_;
  std::vector<int16_t> samples_;
  std::atomic<int64_t> frames_{0};
  int64_t firstFrameNs_ = INT64_MAX;
};

int64_t MonotonicNs();
