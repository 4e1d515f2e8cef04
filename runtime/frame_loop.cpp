#include "runtime/frame_loop.h"

#include <algorithm>

#include "engine/brdWinAPI.h"
#include "engine/gl.h"
#include "engine/platform.h"
#include "runtime/show_clock.h"
#include "runtime/timeline.h"
#include "show/show_state.h"

void RunFrame(ShowClock& clock) {
  PumpWindowMessage();
  gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  CurrentMs = clock.TimeMs();
  float spectrum[kSpectrumBins];
  clock.GetSpectrum(spectrum);
  std::copy(std::begin(spectrum), std::end(spectrum), Spectrum);

  // One index for all six calls, though the music plays on while they run.
  const int32_t ms = CurrentMs;
  BackgroundTrack.At(ms)();
  SetupTrack.At(ms)();
  RenderTrack.At(ms)();
  OverlayTrack1.At(ms)();
  OverlayTrack2.At(ms)();
  SwapMainBuffers();
  AfterSwapTrack.At(ms)();
}

bool FrameLoopContinues() {
  return Running && CurrentMs < kShowEndMs;
}

void RunFrameLoop(ShowClock& clock) {
  do RunFrame(clock);
  while (FrameLoopContinues());
}
