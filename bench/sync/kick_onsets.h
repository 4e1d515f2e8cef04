// Kick onsets of the soundtrack, found the same way in the decoded file and in
// a recording of what was played, so that whatever lag the detector has
// cancels between the two.
#pragma once

#include <cstdint>
#include <vector>

// Frames (of interleaved 16-bit stereo) where the low band of the mono mix
// first reaches 0.6 of full scale, at least 300 ms after the previous onset
// (the beat is 423 ms). The kick's body (about 215 Hz, full scale within
// 1.5 ms) is the only part of the soundtrack that loud below 400 Hz.
std::vector<int64_t> KickOnsets(const int16_t* stereo, int64_t frameCount, int rate);
