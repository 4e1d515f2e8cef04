#include "tools/capture/offscreen_show.h"

#include "runtime/frame_loop.h"
#include "runtime/production.h"
#include "show/random.h"
#include "show/settings.h"

OffscreenShow::OffscreenShow(HeadlessPlatform& platform, const DecodedAudio& soundtrack,
                             const OffscreenShowSettings& settings)
    : clock_(soundtrack) {
  SetPlatform(&platform);
  SeedRandom(settings.seed);
  ProductionSettings = kDefaultSettings;
  ProductionSettings.ScreenWidth = settings.width;
  ProductionSettings.ScreenHeight = settings.height;
  ProductionSettings.Fullscreen = false;
  ProductionSettings.PlayRandom = settings.playRandom;
  LoadShow();
}

OffscreenShow::~OffscreenShow() {
  UnloadShow();
}

void OffscreenShow::DrawFrame(int32_t ms) {
  clock_.SetTimeMs(ms);
  RunFrame(clock_);
}
