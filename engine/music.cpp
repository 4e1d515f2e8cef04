#include "engine/music.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/audio_error_text.h"
#include "engine/brdWinAPI.h"
#include "engine/file_error.h"
#include "engine/fsound.h"
#include "engine/spectrum.h"

namespace {

// The mode the show asks for, looping and 16-bit; the layer plays every
// stream once (engine/fsound.h).
constexpr unsigned kStreamMode = FSOUND_LOOP_NORMAL | FSOUND_NORMAL;
static_assert(kStreamMode == 0x132);

// Set by MusicOpen and MusicPlay, used until MusicClose.
FSoundStream* stream = nullptr;
int channel = -1;

[[noreturn]] void ReportSoundError() {
  ReportError("FMOD", AudioErrorText(FSOUND_GetError()));
}

}  // namespace

void MusicOpen(const char* file, bool musicOn) {
  // The output is the only difference between music on and off: the silent
  // one keeps the same clock and spectrum.
  FSOUND_SetOutput(musicOn ? FSOUND_OUTPUT_WINMM : FSOUND_OUTPUT_NOSOUND);
  FSOUND_SetDriver(0);
  if (!FSOUND_Init(kMusicMixRate, 16, 0)) ReportSoundError();
  FSOUND_Stream_SetBufferSize(800);
  stream = FSOUND_Stream_Open(file, kStreamMode, 0, 0);
  if (!stream) {
    // The report's words are the library's; standard error also gets what
    // the file system says against the file, when it says anything.
    if (const std::string reason = UnreadableReason(file); !reason.empty()) {
      std::fprintf(stderr, "%s: %s\n", file, reason.c_str());
    }
    ReportSoundError();
  }
}

void MusicPlay(int32_t startMs) {
  if (startMs != 0 && !FSOUND_Stream_SetTime(stream, startMs)) ReportSoundError();
  channel = FSOUND_Stream_Play(FSOUND_FREE, stream);
  if (channel < 0) ReportSoundError();
}

void MusicEnableSpectrum() {
  FSOUND_DSP_SetActive(FSOUND_DSP_GetFFTUnit(), true);
}

int32_t MusicTime() {
  return FSOUND_Stream_GetTime(stream);
}

void MusicSetTime(int32_t ms) {
  if (!FSOUND_Stream_SetTime(stream, ms)) ReportSoundError();
}

void MusicGetSpectrum(float* destination) {
  const float* spectrum = FSOUND_DSP_GetSpectrum();
  std::copy(spectrum, spectrum + kSpectrumBins, destination);
}

const DecodedAudio& MusicSamples() {
  return FSOUND_Stream_GetSamples(stream);
}

void MusicClose() {
  FSOUND_Stream_Close(stream);
  FSOUND_Close();
  stream = nullptr;
  channel = -1;
}
