// The Timeline: six tables that say, for every millisecond of the music,
// which procedure each track calls. Filled once during loading by one of the
// two schedule builders, then only read by the frame loop (and by a scene
// that redraws the background itself).
#pragma once

#include <cstdint>

using SceneProc = void (*)();

inline constexpr int32_t kTimelineLast = 155920;          // last entry
inline constexpr int32_t kTimelineLength = kTimelineLast + 1;
inline constexpr int32_t kSetupEntries = 101;             // start..start+100

struct TrackTable {
  SceneProc Entries[kTimelineLength];

  // The entry for a play position. A position past the last entry uses the
  // last entry, a negative one entry 0: the table is never read outside.
  SceneProc At(int32_t ms) const {
    return Entries[ms < 0 ? 0 : (ms > kTimelineLast ? kTimelineLast : ms)];
  }
  // Writes proc on first..last, both included.
  void Fill(int32_t first, int32_t last, SceneProc proc) {
    for (int32_t ms = first; ms <= last; ++ms) Entries[ms] = proc;
  }
};

// Static storage: six tables of 155921 entries, no heap.
extern TrackTable BackgroundTrack;
extern TrackTable SetupTrack;
extern TrackTable RenderTrack;
extern TrackTable OverlayTrack1;
extern TrackTable OverlayTrack2;
extern TrackTable AfterSwapTrack;

// Id of the scene setup that ran last; 0 after either builder has run. Each
// setup does its work only when this differs from its own id.
extern int32_t SceneId;

// Runs the body of a setup once per stretch of its scene: true (and SceneId
// taken) when the setup with this id should do its work now.
inline bool TakeSceneOnce(int32_t id) {
  if (SceneId == id) return false;
  SceneId = id;
  return true;
}

void NoOpScene();

// The timeline's segments, the stretches of one scene each, in time order;
// both schedules share them. Segment i starts at SegmentStartMs(i) and ends
// where the next starts, the last at the end of the table.
inline constexpr int kSegmentCount = 19;
int32_t SegmentStartMs(int segment);

void BuildFixedSchedule();
void BuildRandomSchedule();
