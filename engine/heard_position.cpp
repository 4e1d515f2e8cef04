/*
 * Answers go into a ring as frame-at-time-zero; At takes the most advanced, caps it and never lets
 * it fall.
 */
#include "engine/heard_position.h"

#include <algorithm>

void HeardPosition::Answer(int64_t frame, int64_t nowNs) {
  frameAtZero_[answers_ % kKept] = frame - FramesIn(nowNs);
  ++answers_;
}

int64_t HeardPosition::At(int64_t nowNs, int64_t givenFrames) {
  if (answers_ > 0) {
    const int64_t* begin = frameAtZero_;
    // Before kKept answers only the filled slots count.
    const int64_t* end = begin + std::min(answers_, kKept);
    const int64_t heard = std::min(*std::max_element(begin, end) + FramesIn(nowNs), givenFrames);
    last_ = std::max(last_, heard);
  }
  return last_;
}
