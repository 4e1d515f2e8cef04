// What the show, its capture and its web page's stills must agree on, each
// stated once: the soundtrack they play or decode, and the settings a frame
// is drawn with when it is drawn offline instead of after the dialog. (The
// mixing rate is the sound layer's, kMusicMixRate in engine/music.h; which
// frames lead up to a still is PlanStill in runtime/frame_clock.h.)
#pragma once

#include <cstdint>

inline constexpr const char* kSoundtrackPath = "data/raredaz.mp3";

// ProductionSettings as a capture draws with them: the defaults, windowed,
// at width x height, with the shuffled schedule (playRandom) or the fixed
// one; the random generator seeded with seed, which fixes the shuffle.
void UseOfflineSettings(int width, int height, bool playRandom, uint64_t seed);
