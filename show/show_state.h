// The per-frame inputs every track procedure reads. Written only by the frame
// loop (once per frame, before any track runs); scenes read them.
#pragma once

#include <cstdint>

#include "engine/spectrum.h"

// Timeline millisecond of the current frame.
extern int32_t CurrentMs;
// FFT magnitudes of the current frame, bin 0 the lowest frequency, 0..1.
extern float Spectrum[kSpectrumBins];
// Direction of MainLightVolume; a scene may change it and re-apply it.
extern double LightDirection[3];
