/*
 * Gives the frame loop the playing music's stream position and spectrum.
 */
#include "engine/music.h"
#include "runtime/show_clock.h"

int32_t MusicClock::TimeMs() {
  return MusicTime();
}
void MusicClock::GetSpectrum(float* destination) {
  MusicGetSpectrum(destination);
}
