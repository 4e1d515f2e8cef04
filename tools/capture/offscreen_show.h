// The show loaded offscreen and drawn at the frame clock: what the capture
// tool, the offscreen benchmarks and the whole-show tests of the ES 3.0 layer
// set up alike. Loading is the show's own startup (LoadShow), which opens the
// headless platform's EGL surface and fills the GL tables from it; the
// settings are the defaults but for those below, always windowed.
//
// One at a time: the show's objects are process-wide. A failure while loading
// ends the process through the show's fatal-error report, as in the show.
#pragma once

#include <cstdint>

#include "engine/mp3_decode.h"
#include "platform/headless/headless_platform.h"
#include "runtime/frame_clock.h"

struct OffscreenShowSettings {
  int width = 640;
  int height = 480;
  bool playRandom = false;
  uint64_t seed = 1;  // the random generator's, for the shuffled schedule
};

class OffscreenShow {
 public:
  // Installs platform, seeds the random generator and loads the show. The
  // platform and the soundtrack must outlive the show.
  OffscreenShow(HeadlessPlatform& platform, const DecodedAudio& soundtrack,
                const OffscreenShowSettings& settings);
  // Frees the show's objects and closes the surface.
  ~OffscreenShow();
  OffscreenShow(const OffscreenShow&) = delete;
  OffscreenShow& operator=(const OffscreenShow&) = delete;

  // One frame of the show at ms, with the soundtrack's spectrum at ms.
  void DrawFrame(int32_t ms);
  // Without drawing: the show's next frame on the grid of fps frames per
  // second is `from` (0 once loaded); afterwards it is `to`
  // (runtime/show_seek.h).
  void Seek(int fps, int64_t from, int64_t to);

 private:
  FrameClock clock_;
};
