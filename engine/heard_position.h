// The frame at the speaker now, from a sound device's occasional answers to
// "which frame is at the speaker?" (the sound server's timing answers on
// Linux, waveOut's play position on Windows). Shared by the outputs whose
// HeardFrames (engine/platform.h) it computes.
//
// Each answer is kept as the frame that would be at the speaker at monotonic
// time zero had the device played steadily since. A busy machine can only
// make an answer late (read after the device had moved on), and a device that
// counts in whole blocks only under-reports between its steps, never over;
// so the most advanced of the last kKept answers, run on by the clock, is the
// frame at the speaker now. The position never decreases, never passes the
// frames the device has been given, and holds where it is while there is no
// answer (at the start, and after Forget).
//
// Not thread-safe: the device guards it with the lock its answers and its
// HeardFrames share. Allocates nothing.
#pragma once

#include <cstdint>

class HeardPosition {
 public:
  // A second's worth of answers for a device asked every 10 ms.
  static constexpr int kKept = 100;

  explicit HeardPosition(int rate) : rate_(rate) {}

  // The device said frame was at the speaker at nowNs (monotonic).
  void Answer(int64_t frame, int64_t nowNs);
  // The device ran dry: the frames since are heard later than the answers
  // so far say, so they are dropped.
  void Forget() { answers_ = 0; }
  // The frame at the speaker at nowNs, given the frames handed to the device.
  int64_t At(int64_t nowNs, int64_t givenFrames);

 private:
  int64_t FramesIn(int64_t ns) const { return ns / 1000 * rate_ / 1000000; }

  const int rate_;
  int64_t frameAtZero_[kKept] = {};  // the last kKept answers, a ring
  int answers_ = 0;                  // since the last Forget
  int64_t last_ = 0;                 // what At last said
};
