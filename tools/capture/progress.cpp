#include "tools/capture/progress.h"

#include <unistd.h>

#include <cstdio>

namespace {
constexpr int kBarWidth = 30;
constexpr auto kRedrawInterval = std::chrono::milliseconds(250);
}  // namespace

ProgressBar::ProgressBar(int64_t total, bool enabled)
    : total_(total > 0 ? total : 1),
      enabled_(enabled && isatty(STDERR_FILENO)),
      start_(Clock::now()),
      lastDraw_(start_) {}

void ProgressBar::Update(int64_t done, bool seeking) {
  lastDone_ = done;
  if (!enabled_) return;
  const Clock::time_point now = Clock::now();
  if (drawn_ && now - lastDraw_ < kRedrawInterval) return;
  lastDraw_ = now;
  Draw(done, seeking);
}

void ProgressBar::Finish() {
  if (!enabled_) return;
  Draw(lastDone_, false);
  std::fputc('\n', stderr);
}

void ProgressBar::Draw(int64_t done, bool seeking) {
  drawn_ = true;
  const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
  const double fps = seconds > 0 ? done / seconds : 0.0;
  const long left = fps > 0 ? static_cast<long>((total_ - done) / fps + 0.5) : 0;
  char bar[kBarWidth + 1];
  const int filled = static_cast<int>(done * kBarWidth / total_);
  for (int i = 0; i < kBarWidth; ++i) bar[i] = i < filled ? '#' : '.';
  bar[kBarWidth] = '\0';
  std::fprintf(stderr, "\r[%s] %lld/%lld frames %s %6.1f fps  %ld:%02ld left ", bar,
               static_cast<long long>(done), static_cast<long long>(total_),
               seeking ? "(seeking)" : "         ", fps, left / 60, left % 60);
  std::fflush(stderr);
}
