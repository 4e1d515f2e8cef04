// The capture's progress on standard error. On a terminal: one line redrawn
// in place at most a few times a second, with a bar, frames done, frames per
// second and the time left. Anywhere else (a log, a pipe): a line of its own
// at every 5% of the frames, with the frames, the time taken, frames per
// second and the time left, so that a log shows how far a long run got.
#pragma once

#include <chrono>
#include <cstdint>

class Progress {
 public:
  // total: every frame that will be drawn, the thrown-away ones included.
  // Disabled, nothing is ever written.
  Progress(int64_t total, bool enabled);
  // Called after each frame with the number of frames drawn so far; seeking
  // says the frame was drawn only to reach the range.
  void Update(int64_t done, bool seeking);
  // On a terminal, draws the final state and ends the line.
  void Finish();

 private:
  enum class Style { Off, Bar, Lines };
  void DrawBar(int64_t done, bool seeking);
  void PrintLine(int64_t done, bool seeking);

  using Clock = std::chrono::steady_clock;
  int64_t total_;
  Style style_;
  Clock::time_point start_;
  Clock::time_point lastDraw_;
  int64_t lastDone_ = 0;
  bool drawn_ = false;
  int lastStep_ = 0;  // twentieths of the total already reported as a line
};
