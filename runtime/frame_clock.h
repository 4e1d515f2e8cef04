// The frame clock of the capture tool and of the web page's stills: instead
// of the music's play position, time advances one frame at a time. Frame n of
// a capture at fps frames per second is drawn
// at Trunc(n * 1000 / fps) ms, and its spectrum is computed by the sound
// layer's analyser from the decoded soundtrack at exactly that millisecond
// (silence past its end, as the stream plays it). Nothing depends on the speed of the machine,
// so the same options give the same frames on every run.
#pragma once

#include <cstdint>

#include "engine/mp3_decode.h"
#include "engine/spectrum.h"
#include "runtime/show_clock.h"

// Trunc(frame * 1000 / fps).
int32_t FrameTimeMs(int64_t frame, int fps);
// The first frame whose time is at or after ms.
int64_t FirstFrameAt(int32_t ms, int fps);

// Which frames a capture draws: frames 0 .. firstKept-1 are passed by a seek
// without drawing them (the scenes carry state from frame to frame, so a
// range is reached the way the whole show reaches it: runtime/show_seek.h),
// firstKept .. lastKept are kept.
// A still adds one last frame at exactly stillMs instead of the kept range.
struct FramePlan {
  int fps = 60;
  int64_t firstKept = 0;
  int64_t lastKept = -1;  // inclusive; below firstKept when only a still is kept
  int32_t stillMs = -1;   // >= 0: one kept frame at this time after the others

  int64_t KeptFrames() const { return stillMs >= 0 ? 1 : lastKept - firstKept + 1; }
  // The frames a run from the start would draw: one past the last kept.
  int64_t DrawnFrames() const { return firstKept + KeptFrames(); }
};

// fromMs/toMs as the options give them; toMs < 0 is the whole show, up to and
// including the frame that reaches the show's end, as the frame loop stops.
FramePlan PlanRange(int fps, int32_t fromMs, int32_t toMs);
FramePlan PlanStill(int fps, int32_t atMs);

class FrameClock final : public ShowClock {
 public:
  // The audio must outlive the clock. Allocates the analyser; after that
  // neither call allocates.
  explicit FrameClock(const DecodedAudio& soundtrack);

  void SetTimeMs(int32_t ms) { ms_ = ms; }
  int32_t TimeMs() override { return ms_; }
  void GetSpectrum(float* destination) override;

 private:
  const DecodedAudio& soundtrack_;
  SpectrumAnalyser analyser_;
  int32_t ms_ = 0;
};
