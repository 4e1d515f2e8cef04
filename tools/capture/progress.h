// The capture's progress on standard error. On a terminal: one line redrawn
// in place at most a few times a second, with a bar, frames done, frames per
// second and the time left. Anywhere else (a log, a pipe): a line of its own
// at every 5% of the frames, with the frames, the time taken, frames per
// second and the time left, so that a log shows how far a long run got.
//
// The show's scenes differ in cost by 50 times, so the time left is not the
// frames left at the mean rate: each frame has a kind (the scene drawn on
// it), and the time left is, kind by kind, the frames left times that kind's
// measured time per frame. Frames of a kind not drawn yet have no cost to go
// by (the frames before the first costly scene tell nothing of it, and a
// cheap one still to come, the credits, costs next to nothing): they count
// as nothing, the time is said as "at least" and rounded down, a floor as
// far as the measured costs hold, and how many such frames remain is said
// beside it: "ETA at least 0:08 + 40 frames not timed yet".
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

enum class ProgressStyle { Off, Bar, Lines };

// The style for standard error: a bar on a terminal, lines elsewhere, none
// when disabled.
ProgressStyle StandardErrorStyle(bool enabled);

class Progress {
 public:
  using Clock = std::chrono::steady_clock;
  using Now = Clock::time_point (*)();

  // total: every frame that will be drawn, the thrown-away ones included.
  // now reads the time (a fake one in tests).
  Progress(int64_t total, ProgressStyle style, std::FILE* out = stderr, Now now = Clock::now);
  // Ends a bar's line when Finish was not reached, so that what is said
  // next (an error) starts on a line of its own.
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;
  // One kind per frame, in drawing order (as many as total); without them
  // every frame is of one kind.
  void SetFrameKinds(std::vector<uint16_t> kinds);
  // Called after each frame with the number of frames drawn so far; seeking
  // says the frame was drawn only to reach the range.
  void Update(int64_t done, bool seeking);
  // On a terminal, draws the final state and ends the line.
  void Finish();

 private:
  void DrawBar(int64_t done, bool seeking);
  void PrintLine(int64_t done, bool seeking);
  double Seconds() const;  // since the start
  struct TimeLeft {
    double seconds;         // the frames left of the kinds drawn so far
    int64_t untimedFrames;  // the frames left of kinds not drawn yet
  };
  // The time still to go after done frames, seconds after the start.
  TimeLeft Remaining(int64_t done, double seconds) const;

  struct KindCost {
    double seconds = 0;  // spent on the frames of this kind drawn so far
    int64_t drawn = 0;
    int64_t left = 0;
  };
  std::vector<uint16_t> kinds_;
  std::vector<KindCost> costs_;
  double measuredSeconds_ = 0;  // up to the last Update

  int64_t total_;
  ProgressStyle style_;
  std::FILE* out_;
  Now now_;
  Clock::time_point start_;
  Clock::time_point lastDraw_;
  int64_t lastDone_ = 0;
  bool drawn_ = false;
  bool lineOpen_ = false;  // a bar is drawn and its line not yet ended
  int lastStep_ = 0;       // twentieths of the total already reported as a line
  int barLength_ = 0;      // characters of the bar's line drawn last
};
