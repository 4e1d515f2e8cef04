// The per-frame inputs every track procedure reads. Written only by the frame
// loop (once per frame, before any track runs) and, for FrameUnseen, by the
// seek; scenes read them.
#pragma once

#include <cstdint>

#include "engine/spectrum.h"

// Timeline millisecond of the current frame.
extern int32_t CurrentMs;
// FFT magnitudes of the current frame, bin 0 the lowest frequency, 0..1.
extern float Spectrum[kSpectrumBins];
// Direction of MainLightVolume; a scene may change it and re-apply it.
extern double LightDirection[3];

// True while a seek runs the frames before its target with drawing skipped
// (runtime/show_seek.h sets it around them; nothing else writes it). Such a
// frame is never shown, so a track may leave out work whose sole result is
// pixels, and nothing more: every value it carries to later frames and every
// piece of GL state it sets (matrices, bindings, texture parameters, the
// current colour and texture coordinate) stays exactly what a drawn frame
// leaves. Not carried: false between seeks.
extern bool FrameUnseen;
