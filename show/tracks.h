// The six track tables: for every millisecond of the music, which procedure
// each track calls. Written once during loading by a schedule builder
// (runtime/timeline.h), then only read by the frame loop and by a scene that
// redraws the background itself.
#pragma once

#include <cstdint>

using SceneProc = void (*)();

inline constexpr int32_t kTimelineLast = 155920;  // last entry
inline constexpr int32_t kTimelineLength = kTimelineLast + 1;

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

// Id of the scene setup that ran last; 0 after either schedule builder has
// run. Each setup does its work only when this differs from its own id.
extern int32_t SceneId;

// Runs the body of a setup once per stretch of its scene: true (and SceneId
// taken) when the setup with this id should do its work now.
inline bool TakeSceneOnce(int32_t id) {
  if (SceneId == id) return false;
  SceneId = id;
  return true;
}
