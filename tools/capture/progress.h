// The capture's progress line on the terminal: a bar, frames done, frames per
// second and the time left. Drawn on standard error, only when that is a
// terminal, and at most a few times a second.
#pragma once

#include <chrono>
#include <cstdint>

class ProgressBar {
 public:
  // total: every frame that will be drawn, the thrown-away ones included.
  ProgressBar(int64_t total, bool enabled);
  // Called after each frame with the number of frames drawn so far; seeking
  // says the frame was drawn only to reach the range.
  void Update(int64_t done, bool seeking);
  // Draws the final state and ends the line.
  void Finish();

 private:
  void Draw(int64_t done, bool seeking);

  using Clock = std::chrono::steady_clock;
  int64_t total_;
  bool enabled_;
  Clock::time_point start_;
  Clock::time_point lastDraw_;
  int64_t lastDone_ = 0;
  bool drawn_ = false;
};
