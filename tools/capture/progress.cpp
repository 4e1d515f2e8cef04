/*
 * Reports capture progress as a redrawn bar or as periodic lines, estimating the time left from
 * per-kind frame costs. Update splits the time since its previous call evenly over the frames
 * drawn in between, charges each to its kind, then draws if the style's throttle allows. Remaining
 * adds up, kind by kind, the mean time per drawn frame times the frames left. SetFrameKinds counts
 * as left only frames from the last reported count on.
 */
#include "tools/capture/progress.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

namespace {
constexpr int kBarWidth = 30;
constexpr auto kRedrawInterval = std::chrono::milliseconds(250);
constexpr int kLineSteps = 20;  // a line at every 5%

struct Rates {
  double seconds;
  double fps;
  long left;            // whole seconds
  const char* atLeast;  // "at least " or ""
  std::string untimed;  // " + N frames not timed yet" or ""
};

// A floor is rounded down, so that it stays one; an estimate to the
// nearest second.
Rates Measure(double seconds, int64_t done, double secondsLeft, int64_t untimedFrames) {
  const double fps = seconds > 0 ? done / seconds : 0.0;
  // For example, 61.6 seconds left reads 1:02 when every kind is timed, and 1:01 as a floor.
  if (untimedFrames == 0) return {seconds, fps, static_cast<long>(secondsLeft + 0.5), "", ""};
  return {seconds, fps, static_cast<long>(secondsLeft), "at least ",
          " + " + std::to_string(untimedFrames) + " frames not timed yet"};
}

}  // namespace

ProgressStyle StandardErrorStyle(bool enabled) {
  if (!enabled) return ProgressStyle::Off;
  return isatty(STDERR_FILENO) ? ProgressStyle::Bar : ProgressStyle::Lines;
}

Progress::Progress(int64_t total, ProgressStyle style, std::FILE* out, Now now)
    : total_(total > 0 ? total : 1),
      style_(style),
      out_(out),
      now_(now),
      start_(now()),
      lastDraw_(start_) {}

Progress::~Progress() {
  if (lineOpen_) {
    std::fputc('\n', out_);
    std::fflush(out_);
  }
}

void Progress::SetFrameKinds(std::vector<uint16_t> kinds) {
  kinds_ = std::move(kinds);
  costs_.clear();
  for (size_t frame = 0; frame < kinds_.size(); ++frame) {
    // Kinds index costs_ directly, so costs_ grows to the largest kind plus one; kinds 0,2,0 give
    // three entries, with kind 1 empty.
    if (kinds_[frame] >= costs_.size()) costs_.resize(kinds_[frame] + 1);
    // Frames already reported done are skipped, matching Update, which decrements left only for
    // frames from lastDone_ on.
    if (static_cast<int64_t>(frame) >= lastDone_) ++costs_[kinds_[frame]].left;
  }
}

void Progress::Update(int64_t done, bool seeking) {
  // The time since the last update goes to the frames drawn in it.
  const double seconds = Seconds();
  const int64_t frames = done - lastDone_;
  // Frames beyond the kinds given are charged to no kind; with no kinds at all this does nothing,
  // and Remaining uses the mean rate instead.
  for (int64_t frame = lastDone_; frame < done && frame < static_cast<int64_t>(kinds_.size());
       ++frame) {
    KindCost& cost = costs_[kinds_[frame]];
    // For example, 1.2 s since the previous update over 3 frames charges 0.4 s to each frame's
    // kind.
    cost.seconds += (seconds - measuredSeconds_) / static_cast<double>(frames);
    ++cost.drawn;
    --cost.left;
  }
  measuredSeconds_ = seconds;
  lastDone_ = done;
  switch (style_) {
    case ProgressStyle::Off:
      return;
    case ProgressStyle::Bar: {
      const Clock::time_point now = now_();
      // The first bar always draws; later ones wait until 250 ms have passed since the last draw.
      if (drawn_ && now - lastDraw_ < kRedrawInterval) return;
      lastDraw_ = now;
      DrawBar(done, seeking);
      return;
    }
    case ProgressStyle::Lines: {
      // A line prints when done enters a new twentieth: with total 1000, done 50 is step 1, and 99
      // is still step 1, so it prints nothing.
      const int step = static_cast<int>(done * kLineSteps / total_);
      if (step <= lastStep_) return;
      lastStep_ = step;
      PrintLine(done, seeking);
      return;
    }
  }
}

void Progress::Finish() {
  if (style_ != ProgressStyle::Bar) return;
  // Drawn without the throttle, so the final count shows even when the last Update's redraw was
  // skipped.
  DrawBar(lastDone_, false);
  std::fputc('\n', out_);
  std::fflush(out_);
  lineOpen_ = false;
}

void Progress::DrawBar(int64_t done, bool seeking) {
  drawn_ = true;
  lineOpen_ = true;
  const double seconds = Seconds();
  const TimeLeft left = Remaining(done, seconds);
  const Rates rates = Measure(seconds, done, left.seconds, left.untimedFrames);
  char bar[kBarWidth + 1];
  const int filled = static_cast<int>(done * kBarWidth / total_);
  for (int i = 0; i < kBarWidth; ++i) bar[i] = i < filled ? '#' : '.';
  bar[kBarWidth] = '\0';
  // Padded to the last line's length: a shorter line must not leave the end
  // of the longer one standing.
  const int length = std::fprintf(out_, "\r[%s] %lld/%lld frames %s %6.1f fps  %s%ld:%02ld left%s",
                                  bar, static_cast<long long>(done), static_cast<long long>(total_),
                                  seeking ? "(seeking)" : "         ", rates.fps, rates.atLeast,
                                  rates.left / 60, rates.left % 60, rates.untimed.c_str());
  if (length < barLength_) std::fprintf(out_, "%*s", barLength_ - length, "");
  barLength_ = std::max(length, barLength_);
  std::fflush(out_);
}

void Progress::PrintLine(int64_t done, bool seeking) {
  const double seconds = Seconds();
  const TimeLeft left = Remaining(done, seconds);
  const Rates rates = Measure(seconds, done, left.seconds, left.untimedFrames);
  const long elapsed = static_cast<long>(rates.seconds);
  std::fprintf(out_, "frame %lld/%lld (%d%%)%s, %ld:%02ld elapsed, %.1f fps, ETA %s%ld:%02ld%s\n",
               static_cast<long long>(done), static_cast<long long>(total_),
               static_cast<int>(done * 100 / total_), seeking ? " seeking" : "", elapsed / 60,
               elapsed % 60, rates.fps, rates.atLeast, rates.left / 60, rates.left % 60,
               rates.untimed.c_str());
  std::fflush(out_);
}

double Progress::Seconds() const {
  return std::chrono::duration<double>(now_() - start_).count();
}

Progress::TimeLeft Progress::Remaining(int64_t done, double seconds) const {
  if (done <= 0) return {0, 0};
  // Without kinds, the estimate is the mean time per frame times the frames left: 10 s for 100
  // frames with 900 left gives 90 s.
  if (costs_.empty()) return {seconds / static_cast<double>(done) * (total_ - done), 0};
  TimeLeft left = {0, 0};
  for (const KindCost& cost : costs_) {
    if (cost.drawn == 0) {
      left.untimedFrames += cost.left;
    } else {
      left.seconds +=
          cost.seconds / static_cast<double>(cost.drawn) * static_cast<double>(cost.left);
    }
  }
  return left;
}
