// Where the frame loop takes its time and spectrum from. The show uses the
// music (MusicClock); the capture tool steps a frame clock instead, and the
// tests script both.
#pragma once

#include <cstdint>

class ShowClock {
 public:
  virtual int32_t TimeMs() = 0;
  // Fills exactly kSpectrumBins values.
  virtual void GetSpectrum(float* destination) = 0;

 protected:
  ~ShowClock() = default;
};

// The stream position and spectrum of the playing music.
class MusicClock final : public ShowClock {
 public:
  int32_t TimeMs() override;
  void GetSpectrum(float* destination) override;
};
