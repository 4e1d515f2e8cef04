/*
 * Converts between frame numbers and times on a grid of fps frames per second, plans which frames
 * a capture or a still keeps, and gives the frame loop a time set from outside along with the
 * soundtrack's spectrum at that time.
 */
#include "runtime/frame_clock.h"

#include "runtime/frame_loop.h"

int32_t FrameTimeMs(int64_t frame, int fps) {
  return static_cast<int32_t>(frame * 1000 / fps);
}

// Trunc(n * 1000 / fps) >= ms exactly when n >= ms * fps / 1000, so the first
// such n is that quotient rounded up.
int64_t FirstFrameAt(int32_t ms, int fps) {
  // For example, at 60 fps, 17 ms gives (1020 + 999) / 1000 = 2, because frame 1 falls at 16 ms
  // and frame 2 at 33 ms.
  return (static_cast<int64_t>(ms) * fps + 999) / 1000;
}

FramePlan PlanRange(int fps, int32_t fromMs, int32_t toMs) {
  FramePlan plan;
  plan.fps = fps;
  plan.firstKept = FirstFrameAt(fromMs, fps);
  plan.lastKept = toMs < 0 ? FirstFrameAt(kShowEndMs, fps) : FirstFrameAt(toMs, fps) - 1;
  return plan;
}

FramePlan PlanStill(int fps, int32_t atMs) {
  FramePlan plan;
  plan.fps = fps;
  plan.firstKept = FirstFrameAt(atMs, fps);
  plan.lastKept = plan.firstKept - 1;
  plan.stillMs = atMs;
  return plan;
}

FrameClock::FrameClock(const DecodedAudio& soundtrack) : soundtrack_(soundtrack) {}

void FrameClock::GetSpectrum(float* destination) {
  // This converts the time to a sample index: 1500 ms at a rate of 44100 is sample 66150.
  const int64_t centre = static_cast<int64_t>(ms_) * soundtrack_.rate / 1000;
  analyser_.AnalyseStereo(soundtrack_.samples.data(), soundtrack_.frames, centre, destination);
}
