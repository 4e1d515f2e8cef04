// The music: the production's clock and the source of its spectrum. Calls the
// sound layer (engine/fsound.h) in the order and with the arguments the show
// relies on; every failure ends the process through ReportError("FMOD", ...).
#pragma once

#include <cstdint>

struct DecodedAudio;

// The rate MusicOpen starts the sound layer at. Whoever decodes the
// soundtrack beside the show (the capture, the web page's stills and its
// browser decoder) decodes it at this rate, so their samples are the show's.
inline constexpr int kMusicMixRate = 44100;

// Starts the sound layer on the system's device (musicOn) or on the silent
// output and opens file in the looping stream mode, not playing yet: until
// MusicPlay the device hears silence, MusicTime is 0 and MusicSamples holds
// the decoded file.
// The layer plays every stream once: past its end the position runs on over
// silence, so the show ends on time however short the file (engine/fsound.h).
void MusicOpen(const char* file, bool musicOn);
// Plays the opened music from startMs (the show from its start: 0), once.
void MusicPlay(int32_t startMs = 0);
// Switches the FFT unit on; MusicGetSpectrum delivers magnitudes from then on.
void MusicEnableSpectrum();
// Play position of the stream in milliseconds.
int32_t MusicTime();
// Jumps the playing stream to ms (>= 0): what was queued before is not
// heard, and MusicTime and MusicGetSpectrum are of the new moment at once.
void MusicSetTime(int32_t ms);
// Copies exactly kSpectrumBins magnitudes into destination; nothing beyond is touched.
void MusicGetSpectrum(float* destination);
// The soundtrack's decoded samples, from MusicOpen to MusicClose: the
// spectrum at any moment is taken from them (FrameClock) without playing.
const DecodedAudio& MusicSamples();
void MusicClose();
