// Records a sound server source (a sink's monitor) with parec on a thread of
// its own, and timestamps every chunk as it arrives on the monotonic clock.
// A chunk arrives no sooner than its first frame is played, and usually a
// little later; so the lower edge of (arrival - place in the recording),
// fitted by a straight line over the run, tells when each frame was played.
// The line's slope is the sink's pace against the monotonic clock, which
// need not be exact: a null sink that plays in blocks of whole microseconds
// runs a few hundred parts per million fast.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "bench/sync/lower_edge.h"

class MonitorRecorder {
 public:
  // Starts parec on source (e.g. "@DEFAULT_MONITOR@") at rate, 16-bit stereo.
  MonitorRecorder(const std::string& source, int rate);
  ~MonitorRecorder();

  bool Started() const { return pid_ > 0; }
  int64_t FramesSoFar() const { return frames_.load(std::memory_order_acquire); }
  // Stops parec and the reader thread, and fits the line.
  void Stop();

  // After Stop: the recording; when its frame was played (monotonic ns);
  // the sink's pace against the monotonic clock in parts per million; and
  // how far the fit is from the same fit to the chunks' last frames (a sink
  // renders a block ahead of playing it, so a chunk that starts inside a
  // block can put the line early by up to that block: this bounds it).
  const std::vector<int16_t>& Samples() const { return samples_; }
  int64_t PlayedNs(int64_t frame) const;
  double PacePpm() const;
  double UncertaintyMs() const;

 private:
  struct Arrival {
    int64_t firstFrame;  // of the chunk
    int64_t frames;      // in the chunk
    int64_t ns;          // when it arrived
  };
  void Read(int fd);
  // ns beyond the nominal 1 / rate against the frame.
  EdgeLine FitLowerEdge(bool byLastFrame) const;

  int rate_;
  pid_t pid_ = -1;
  std::thread reader_;
  std::vector<int16_t> samples_;
  std::vector<Arrival> arrivals_;
  std::atomic<int64_t> frames_{0};
  EdgeLine fit_, fitByLastFrame_;
};
