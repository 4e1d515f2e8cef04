// The sound layer: the small set of stream, output and spectrum calls that the
// music module (engine/music.h) is written against.
//
// Usage, all from one thread (the main thread):
//   FSOUND_SetOutput(FSOUND_OUTPUT_WINMM or FSOUND_OUTPUT_NOSOUND);
//   FSOUND_SetDriver(0); FSOUND_Init(44100, 16, 0);
//   FSOUND_Stream_SetBufferSize(800);
//   stream = FSOUND_Stream_Open(file, FSOUND_LOOP_NORMAL | FSOUND_NORMAL, 0, 0);
//   FSOUND_Stream_SetTime(stream, ms);  // optional: start at ms
//   channel = FSOUND_Stream_Play(FSOUND_FREE, stream);
//   FSOUND_Stream_SetTime(stream, ms);  // any time: jump
//   per frame: FSOUND_Stream_GetTime(stream); FSOUND_DSP_GetSpectrum();
//   FSOUND_Stream_Close(stream); FSOUND_Close();
// A call that fails returns false / null / -1 and FSOUND_GetError() tells why;
// every call sets that code, to FSOUND_ERR_NONE when it succeeds.
//
// How it works:
//   - Stream_Open decodes the whole MP3 file to 16-bit stereo at the mixing
//     rate (gapless, engine/mp3_decode.h). A 156 s track is about 27 MB; in
//     return nothing is read or allocated once the stream plays.
//   - FSOUND_OUTPUT_WINMM is "the system's sound device": the platform's
//     AudioDevice (engine/platform.h) pulls samples on its own thread.
//     FSOUND_OUTPUT_NOSOUND has no device at all: the play position is the
//     monotonic clock's time since Stream_Play, so the position and the
//     spectrum run exactly as they would with sound.
//   - The position is the frame being heard now: the device's count of frames
//     heard (what it took minus what it and the sound server still hold),
//     less the frames it took before the stream started. A device that cannot
//     tell its latency falls back to the frames it has taken, interpolated by
//     the monotonic clock between its pulls, and so runs ahead of the sound by
//     its buffering. Either way the position never goes backwards.
//   - A stream plays once, whatever its loop bits: after its last frame the
//     output is silence, the spectrum is zero and the position counts on in
//     real time. The show ends by the position (at 155120 ms), so it ends on
//     time over a soundtrack shorter than itself; a position that wrapped
//     would never get there. A soundtrack as long as the show never reaches
//     its end while the show runs, so a loop would never be heard anyway.
//   - A jump (Stream_SetTime on the playing stream) moves what the voice
//     hands over to the new moment, then has the device drop what it still
//     holds (AudioDevice::Flush), so nothing from before the jump is heard
//     after it. The position restarts from the new moment, holds there until
//     the device plays its first frame and runs on from there; the silent
//     output re-bases its clock on it. A pull that falls between the move
//     and the flush is dropped with the rest and counted as heard: the new
//     moment is then heard from that much later. Forward, backward, and past the end
//     of the file (silence, the position counting on).
//   - GetSpectrum analyses the 1024 frames centred on that same position on
//     the caller's thread (engine/spectrum.h).
//
// Limits: one stream plays at a time (the layer has a single voice); offset
// and length of Stream_Open must be 0 (whole file); only driver 0 exists.
#pragma once

#include <cstdint>

struct DecodedAudio;

// Output types.
inline constexpr int FSOUND_OUTPUT_NOSOUND = 0;
inline constexpr int FSOUND_OUTPUT_WINMM = 1;  // the system's sound device

// Stream_Play: let the layer pick the channel.
inline constexpr int FSOUND_FREE = -1;

// Stream_Open mode bits, accepted and without effect: a decoded file is
// always 16-bit signed stereo at the mixing rate, and plays once.
inline constexpr unsigned FSOUND_LOOP_OFF = 0x01;
inline constexpr unsigned FSOUND_LOOP_NORMAL = 0x02;
inline constexpr unsigned FSOUND_16BITS = 0x10;
inline constexpr unsigned FSOUND_MONO = 0x20;
inline constexpr unsigned FSOUND_SIGNED = 0x100;
inline constexpr unsigned FSOUND_NORMAL = FSOUND_16BITS | FSOUND_SIGNED | FSOUND_MONO;

// Error codes of FSOUND_GetError.
enum FSoundError : int {
  FSOUND_ERR_NONE = 0,
  FSOUND_ERR_BUSY = 1,           // command not allowed after FSOUND_Init
  FSOUND_ERR_UNINITIALIZED = 2,  // FSOUND_Init was not called
  FSOUND_ERR_INIT = 3,           // the output device could not be opened
  FSOUND_ERR_ALLOCATED = 4,
  FSOUND_ERR_PLAY = 5,
  FSOUND_ERR_OUTPUT_FORMAT = 6,
  FSOUND_ERR_COOPERATIVELEVEL = 7,
  FSOUND_ERR_CREATEBUFFER = 8,
  FSOUND_ERR_FILE_NOTFOUND = 9,
  FSOUND_ERR_FILE_FORMAT = 10,  // not an MP3 stream
  FSOUND_ERR_FILE_BAD = 11,     // could not be read
  FSOUND_ERR_MEMORY = 12,
  FSOUND_ERR_VERSION = 13,
  FSOUND_ERR_INVALID_PARAM = 14,
  FSOUND_ERR_NO_EAX = 15,
  FSOUND_ERR_CHANNEL_ALLOC = 16,  // no free channel
  FSOUND_ERR_RECORD = 17,
  FSOUND_ERR_MEDIAPLAYER = 18,
};

// Opaque handles; the layer owns what they point to.
struct FSoundStream;
struct FSoundDspUnit;

// Before FSOUND_Init only.
bool FSOUND_SetOutput(int outputType);
bool FSOUND_SetDriver(int driver);
// Opens the chosen output at mixRate. maxSoftwareChannels >= 1; flags unused.
bool FSOUND_Init(int mixRate, int maxSoftwareChannels, unsigned flags);
// Stops the output, closes every stream still open, back to uninitialised.
void FSOUND_Close();
int FSOUND_GetError();

// Kept for the device's buffering; the layer decodes whole files at open.
bool FSOUND_Stream_SetBufferSize(int ms);
// Decodes file; null on failure (9 missing, 10 not MP3, 11 unreadable,
// 12 out of memory, 14 bad arguments, 2 before Init).
FSoundStream* FSOUND_Stream_Open(const char* file, unsigned mode, int offset, int length);
// Starts stream on channel (FSOUND_FREE or 0..channels-1) from position 0,
// or where Stream_SetTime put it. Returns the channel, or -1 (16 when the
// voice is taken).
int FSOUND_Stream_Play(int channel, FSoundStream* stream);
// Play position in milliseconds since play, past the stream's end too; 0
// before play. Safe per frame: no allocation.
int FSOUND_Stream_GetTime(FSoundStream* stream);
// Sets the play position to ms (>= 0, beyond the file's end too): where the
// stream starts when it is not playing yet, a jump when it plays. Right
// after a jump GetTime says ms and GetSpectrum analyses the frames around
// it. 14 for a negative ms or a stream that is not open.
bool FSOUND_Stream_SetTime(FSoundStream* stream, int ms);
bool FSOUND_Stream_Close(FSoundStream* stream);
// Beyond the set above: the stream's decoded samples (16-bit stereo at the
// mixing rate), valid until it is closed. What a seek analyses to reach a
// moment without playing up to it.
const DecodedAudio& FSOUND_Stream_GetSamples(const FSoundStream* stream);

FSoundDspUnit* FSOUND_DSP_GetFFTUnit();
bool FSOUND_DSP_SetActive(FSoundDspUnit* unit, bool active);
// kSpectrumBins magnitudes (0..1) of what is playing now, refreshed by this
// call; all zero while the FFT unit is inactive or nothing plays. The buffer
// belongs to the layer and stays valid for the whole run; copy it before the
// next call.
const float* FSOUND_DSP_GetSpectrum();
