// The music's magnitude spectrum: 512 bins from a 1024-point FFT (Hann
// window) of the mono mix, bin k centred on k * rate / 1024 Hz (about 43 Hz
// apart at 44100 Hz, so a 215 Hz tone lands in bin 5).
//
// Scale: a full-scale sine (peak 32767) gives about 1.0 in its bin; values are
// clamped to 0..1, so louder content saturates. Between bin centres the Hann
// window loses up to 15% of a tone's height.
//
// Shared by the sound layer (per frame, at the play position) and by the
// tools that need the spectrum of a decoded track at a given millisecond.
#pragma once

#include <cstdint>
#include <memory>

inline constexpr int kSpectrumWindow = 1024;
// The one spectrum size of the program: the sound layer, the frame loop's
// Spectrum and the tools all hold this many bins.
inline constexpr int kSpectrumBins = kSpectrumWindow / 2;

// Holds the FFT plan and scratch buffers. Construction allocates; Analyse
// allocates nothing, so the frame loop may call it. One per thread.
class SpectrumAnalyser {
 public:
  SpectrumAnalyser();
  ~SpectrumAnalyser();

  // mono: 1024 samples, full scale 1.0. Writes 512 magnitudes.
  void AnalyseMono(const float* mono, float* magnitudes);

  // The 1024 frames centred on frame `centre` of interleaved 16-bit stereo
  // (frameCount frames). Frames before 0 and past the end are silence: a
  // stream plays once.
  void AnalyseStereo(const int16_t* stereo, int64_t frameCount, int64_t centre, float* magnitudes);

 private:
  struct Plan;  // the FFT and its buffers, kept out of this header
  std::unique_ptr<Plan> plan_;
};

// The spectrum of interleaved 16-bit stereo at millisecond ms (rate Hz), for
// tools; allocates its own analyser on every call.
void SpectrumAtMs(const int16_t* stereo, int64_t frameCount, int rate, int64_t ms,
                  float* magnitudes);
