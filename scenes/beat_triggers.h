// The spectrum levels and music positions the scenes react to with a jump,
// a scramble or a switch. The scenes compare against these, and the tools that
// check a soundtrack against the show read the same values, so a retuned
// level reaches both.
#pragma once

#include <cstdint>

// The bass bin (about 215 Hz) and the high bin (about 905 Hz).
inline constexpr int kBassBin = 5;
inline constexpr int kHighBin = 21;

// BeatBackground: a beat on the first rise of the bass above kBeatAbove,
// re-armed once it falls below kBeatRearmBelow. Compared in single precision,
// like the levels.
inline constexpr float kBeatAbove = 0.95f;
inline constexpr float kBeatRearmBelow = 0.5f;

// The overlays: a jump on the first rise of the high bin above kJumpAbove,
// re-armed below kJumpRearmBelow.
inline constexpr float kJumpAbove = 0.1f;
inline constexpr float kJumpRearmBelow = 0.05f;

// The plasma scrambles its pattern on a frame whose bass reaches this.
inline constexpr float kPlasmaScrambleLevel = 1.0f;

// The greetings place their cards anew on a frame whose bass lies below
// this, compared in double precision (no single lies between 0.1 and 0.1f).
inline constexpr double kGreetingsQuietBelow = 0.1;

// The opening switches the overlays on in stages; from kDirtJoinsMs both run
// until the greetings switch them off.
inline constexpr int32_t kBugJoinsMs = 6849;
inline constexpr int32_t kDirtJoinsMs = 8645;
