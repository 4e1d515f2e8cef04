// The Timeline's two schedule builders: each fills the six track tables
// (show/tracks.h) once during loading, the fixed one always alike, the random
// one with a scene drawn for every segment that allows it.
#pragma once

#include "show/segments.h"
#include "show/tracks.h"

inline constexpr int32_t kSetupEntries = 101;  // start..start+100

void NoOpScene();

void BuildFixedSchedule();
void BuildRandomSchedule();

// The scene the built schedule plays on a segment, read back from its render
// track, and the name a viewer knows the scene by (the two greetings and the
// two credits segments share one).
SegmentScene ScheduledScene(const ShowSegment& segment);
const char* SceneName(SegmentScene scene);
