/*
 * Defines the per-frame inputs, with the settings starting from their defaults.
 */
#include "show/show_state.h"

#include "show/carried_state.h"
#include "show/settings.h"

ProductionSettingsRecord ProductionSettings = kDefaultSettings;

int32_t CurrentMs = 0;
float Spectrum[kSpectrumBins] = {};
double LightDirection[3] = {0.02, 0.1, 0.8};
bool FrameUnseen = false;

namespace {
// A seek restores these three; FrameUnseen and the settings are not carried.
const Carried carriedMs(CurrentMs);
const Carried carriedSpectrum(Spectrum);
const Carried carriedLightDirection(LightDirection);
}  // namespace
