// The show's time line in music milliseconds: the nineteen segments, the
// stretch the beat background runs over and the end of the show. The
// schedules build the track tables from it; the tools that check a
// soundtrack against the show read the same values.
#pragma once

#include <cstdint>

#include "show/tracks.h"

// The scene the fixed schedule plays on a segment. Greetings and credits each
// have two segments with their own render procedure.
enum class SegmentScene {
  Opening,
  Tube,
  Stream,
  Mosaic,
  Flyover,
  Plasma,
  Swarm,
  Blob,
  Beams,
  Greetings1,
  Greetings2,
  Credits1,
  Credits2,
};

struct ShowSegment {
  int32_t start;
  int32_t end;  // the next segment's start; the last one ends with the track tables
  SegmentScene fixed;
  bool random;  // drawn from the eight choices by the random schedule
};

// In time order; each ends where the next starts.
inline constexpr ShowSegment kShowSegments[] = {
    {0, 20369, SegmentScene::Opening, false},
    {20369, 25016, SegmentScene::Tube, true},
    {25016, 27130, SegmentScene::Swarm, false},
    {27130, 37260, SegmentScene::Stream, true},
    {37260, 47408, SegmentScene::Mosaic, true},
    {47408, 54175, SegmentScene::Flyover, true},
    {54175, 64722, SegmentScene::Swarm, true},
    {64722, 74448, SegmentScene::Plasma, true},
    {74448, 81235, SegmentScene::Tube, true},
    {81235, 93036, SegmentScene::Blob, true},
    {93036, 94749, SegmentScene::Swarm, false},
    {94749, 101492, SegmentScene::Beams, true},
    {101492, 108230, SegmentScene::Swarm, true},
    {108230, 115423, SegmentScene::Flyover, true},
    {115423, 121813, SegmentScene::Plasma, true},
    {121813, 130218, SegmentScene::Greetings1, false},
    {130218, 136132, SegmentScene::Greetings2, false},
    {136132, 146028, SegmentScene::Credits1, false},
    {146028, kTimelineLast, SegmentScene::Credits2, false},
};

// The beat background runs on kBeatFirstMs..kBeatLastMs, both included.
inline constexpr int32_t kBeatFirstMs = 6849;
inline constexpr int32_t kBeatLastMs = 121813;

// The show stops after the first frame whose time reaches this.
inline constexpr int32_t kShowEndMs = 155120;
