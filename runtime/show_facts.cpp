/*
 * Seeds the generator and resets the settings to their defaults before setting the offline size
 * and schedule, so no earlier setting carries over.
 */
#include "runtime/show_facts.h"

#include "show/random.h"
#include "show/settings.h"

void UseOfflineSettings(int width, int height, bool playRandom, uint64_t seed) {
  SeedRandom(seed);
  ProductionSettings = kDefaultSettings;
  ProductionSettings.ScreenWidth = width;
  ProductionSettings.ScreenHeight = height;
  ProductionSettings.Fullscreen = false;
  ProductionSettings.PlayRandom = playRandom;
}
