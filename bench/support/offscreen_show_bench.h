// What the benchmarks that draw the show offscreen share: the one show a
// process has loaded, on its own headless surface, and the clocks they read.
#pragma once

#include <time.h>

#include <memory>

#include "engine/mp3_decode.h"
#include "platform/headless/headless_platform.h"
#include "tools/capture/offscreen_show.h"

namespace bench {

// Loading takes seconds: a benchmark asks for the show it needs, and gets
// the one loaded unless it asked for another GL or other settings, which
// then replaces it. Freed before the surface it draws on.
class LoadedShow {
 public:
  explicit LoadedShow(const DecodedAudio& soundtrack) : soundtrack_(soundtrack) {}

  OffscreenShow& Get(HeadlessGl gl, const OffscreenShowSettings& settings) {
    if (!show_ || gl != gl_ || settings.width != settings_.width ||
        settings.height != settings_.height || settings.playRandom != settings_.playRandom ||
        settings.seed != settings_.seed) {
      show_.reset();
      platform_ = std::make_unique<HeadlessPlatform>(gl);
      show_ = std::make_unique<OffscreenShow>(*platform_, soundtrack_, settings);
      gl_ = gl;
      settings_ = settings;
    }
    return *show_;
  }

 private:
  const DecodedAudio& soundtrack_;
  std::unique_ptr<HeadlessPlatform> platform_;
  std::unique_ptr<OffscreenShow> show_;  // on platform_, so freed first
  HeadlessGl gl_ = HeadlessGl::Legacy;
  OffscreenShowSettings settings_;
};

// Seconds on clock: CLOCK_MONOTONIC for the wall, CLOCK_PROCESS_CPUTIME_ID
// for the process (llvmpipe's threads included), CLOCK_THREAD_CPUTIME_ID.
inline double ClockSeconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

}  // namespace bench
