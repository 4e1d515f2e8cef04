#include "tools/capture/progress.h"

#include <unistd.h>

#include <cstdio>

namespace {
constexpr int kBarWidth = 30;
constexpr auto kRedrawInterval = std::chrono::milliseconds(250);
constexpr int kLineSteps = 20;  // a line at every 5%

struct Rates {
  double seconds;
  double fps;
  long left;  // whole seconds
};

Rates Measure(std::chrono::steady_clock::time_point start, int64_t done, int64_t total) {
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double fps = seconds > 0 ? done / seconds : 0.0;
  const long left = fps > 0 ? static_cast<long>((total - done) / fps + 0.5) : 0;
  return {seconds, fps, left};
}

}  // namespace

Progress::Progress(int64_t total, bool enabled)
    : total_(total > 0 ? total : 1),
      style_(!enabled ? Style::Off : (isatty(STDERR_FILENO) ? Style::Bar : Style::Lines)),
      start_(Clock::now()),
      lastDraw_(start_) {}

void Progress::Update(int64_t done, bool seeking) {
  lastDone_ = done;
  switch (style_) {
    case Style::Off:
      return;
    case Style::Bar: {
      const Clock::time_point now = Clock::now();
      if (drawn_ && now - lastDraw_ < kRedrawInterval) return;
      lastDraw_ = now;
      DrawBar(done, seeking);
      return;
    }
    case Style::Lines: {
      const int step = static_cast<int>(done * kLineSteps / total_);
      if (step <= lastStep_) return;
      lastStep_ = step;
      PrintLine(done, seeking);
      return;
    }
  }
}

void Progress::Finish() {
  if (style_ != Style::Bar) return;
  DrawBar(lastDone_, false);
  std::fputc('\n', stderr);
}

void Progress::DrawBar(int64_t done, bool seeking) {
  drawn_ = true;
  const Rates rates = Measure(start_, done, total_);
  char bar[kBarWidth + 1];
  const int filled = static_cast<int>(done * kBarWidth / total_);
  for (int i = 0; i < kBarWidth; ++i) bar[i] = i < filled ? '#' : '.';
  bar[kBarWidth] = '\0';
  std::fprintf(stderr, "\r[%s] %lld/%lld frames %s %6.1f fps  %ld:%02ld left ", bar,
               static_cast<long long>(done), static_cast<long long>(total_),
               seeking ? "(seeking)" : "         ", rates.fps, rates.left / 60, rates.left % 60);
  std::fflush(stderr);
}

void Progress::PrintLine(int64_t done, bool seeking) {
  const Rates rates = Measure(start_, done, total_);
  const long elapsed = static_cast<long>(rates.seconds);
  std::fprintf(stderr, "frame %lld/%lld (%d%%)%s, %ld:%02ld elapsed, %.1f fps, ETA %ld:%02ld\n",
               static_cast<long long>(done), static_cast<long long>(total_),
               static_cast<int>(done * 100 / total_), seeking ? " seeking" : "", elapsed / 60,
               elapsed % 60, rates.fps, rates.left / 60, rates.left % 60);
  std::fflush(stderr);
}
