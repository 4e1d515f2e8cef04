// Whole-file MP3 decoding to 16-bit stereo at a chosen rate. Used by the
// sound layer at stream open and by tools that need a track's samples.
//
// The decoder is gapless: the encoder's delay and padding (from the file's
// info tag) are cut, so a file made from N source frames decodes to N frames
// and the music keeps the timing of its source. Files at another rate are
// resampled, mono files are doubled to both channels.
//
// Limits: the whole file is read into memory and decoded at once; about
// 10.6 MB of samples per minute at 44100 Hz.
#pragma once

#include <cstdint>
#include <vector>

enum class Mp3Status {
  Ok,
  NotFound,    // no such file
  Unreadable,  // exists but could not be read, or broke off after audio began
  NotMp3,      // no MPEG audio frame before the decoder gave up looking
  OutOfMemory,
};

struct DecodedAudio {
  std::vector<int16_t> samples;  // interleaved left, right; full scale is 32768
  int64_t frames = 0;            // samples.size() / 2
  int rate = 0;
};

// Decodes path into out (replacing its contents). On failure out is empty.
Mp3Status DecodeMp3File(const char* path, int rate, DecodedAudio& out);

// The decoder back end behind DecodeMp3File: the whole file's bytes in, the
// same contract out. One per platform, chosen by the build.
Mp3Status DecodeMp3Bytes(const std::vector<unsigned char>& bytes, int rate, DecodedAudio& out);
