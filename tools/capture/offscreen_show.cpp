/*
 * Ties the show's process-wide startup, frame loop and seeking to one soundtrack-driven frame
 * clock: construction loads the show, destruction unloads it, and each drawn frame first sets the
 * clock's time, then runs one frame from it.
 */
#include "tools/capture/offscreen_show.h"

#include "runtime/frame_loop.h"
#include "runtime/production.h"
#include "runtime/show_facts.h"
#include "runtime/show_seek.h"

OffscreenShow::OffscreenShow(HeadlessPlatform& platform, const DecodedAudio& soundtrack,
                             const OffscreenShowSettings& settings)
    : clock_(soundtrack) {
  SetPlatform(&platform);
  UseOfflineSettings(settings.width, settings.height, settings.playRandom, settings.seed);
  LoadShow();
}

OffscreenShow::~OffscreenShow() {
  UnloadShow();
}

void OffscreenShow::Seek(int fps, int64_t from, int64_t to) {
  SeekFrameGrid(clock_, fps, from, to);
}

void OffscreenShow::DrawFrame(int32_t ms) {
  clock_.SetTimeMs(ms);
  RunFrame(clock_);
}
