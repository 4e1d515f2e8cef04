#include "runtime/frame_loop.h"

#include <algorithm>

#include "engine/brdWinAPI.h"
#include "engine/gl.h"
#include "engine/platform.h"
#include "runtime/show_clock.h"
#include "runtime/timeline.h"
#include "show/show_state.h"

namespace {

// The frame's time and spectrum, taken once before any track runs.
int32_t TakeFrameInputs(ShowClock& clock) {
  CurrentMs = clock.TimeMs();
  float spectrum[kSpectrumBins];
  clock.GetSpectrum(spectrum);
  std::copy(std::begin(spectrum), std::end(spectrum), Spectrum);
  return CurrentMs;
}

// One index for every track of the frame (the after-swap one too), though
// the music plays on while they run.
void RunTracksBeforeSwap(int32_t ms) {
  BackgroundTrack.At(ms)();
  SetupTrack.At(ms)();
  RenderTrack.At(ms)();
  OverlayTrack1.At(ms)();
  OverlayTrack2.At(ms)();
}

}  // namespace

void RunFrame(ShowClock& clock) {
  PumpWindowMessage();
  gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  const int32_t ms = TakeFrameInputs(clock);
  RunTracksBeforeSwap(ms);
  SwapMainBuffers();
  AfterSwapTrack.At(ms)();
}

void RunFrameLogic(ShowClock& clock) {
  const int32_t ms = TakeFrameInputs(clock);
  RunTracksBeforeSwap(ms);
  AfterSwapTrack.At(ms)();
}

bool FrameLoopContinues() {
  return Running && CurrentMs < kShowEndMs;
}

void RunFrameLoop(ShowClock& clock) {
  do RunFrame(clock);
  while (FrameLoopContinues());
}
