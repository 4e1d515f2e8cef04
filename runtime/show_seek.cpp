/*
 * Saves the raw bytes of the carried statics and the main objects right after loading, and writes
 * them back for a backward seek. A later frame on a grid is reached by running each earlier
 * frame's logic with drawing skipped and FrameUnseen set. TakeLoadedSnapshot must run before any
 * restore or seek, and a restore puts back only the regions listed at the time of the take.
 */
#include "runtime/show_seek.h"

#include <cstring>
#include <vector>

#include "engine/brdParticle.h"
#include "engine/camera.h"
#include "engine/light_volume.h"
#include "engine/music.h"
#include "runtime/frame_clock.h"
#include "runtime/frame_loop.h"
#include "runtime/skipped_drawing.h"
#include "show/carried_state.h"
#include "show/show_objects.h"
#include "show/show_state.h"

namespace {

struct Snapshot {
  std::vector<CarriedBytes> regions;
  std::vector<uint8_t> bytes;  // the regions' contents, one after the other
};
Snapshot loaded;

template <typename T>
void AddObject(std::vector<CarriedBytes>& regions, T* object) {
  // A region covers sizeof *object, the object's own bytes only, not memory it points to.
  regions.push_back({object, sizeof *object});
}

// FrameUnseen while an instance lives.
class UnseenFrames {
 public:
  UnseenFrames() { FrameUnseen = true; }
  ~UnseenFrames() { FrameUnseen = false; }
  UnseenFrames(const UnseenFrames&) = delete;
  UnseenFrames& operator=(const UnseenFrames&) = delete;
};

}  // namespace

void TakeLoadedSnapshot() {
  std::vector<CarriedBytes>& regions = loaded.regions;
  const auto statics = CarriedStatics();
  // The assign replaces any earlier list, so taking the snapshot again starts over.
  regions.assign(statics.begin(), statics.end());
  AddObject(regions, MainCamera);
  AddObject(regions, MainLightVolume);
  for (ParticleBuffer* buffer : {ParticlesA, ParticlesB, ParticlesC, ParticlesD}) {
    AddObject(regions, buffer);
  }

  size_t total = 0;
  for (const CarriedBytes& region : regions) total += region.size;
  // For example, regions of 100 and 20 bytes give 120 bytes in total: the first region sits at
  // offset 0 and the second at offset 100.
  loaded.bytes.resize(total);
  uint8_t* to = loaded.bytes.data();
  for (const CarriedBytes& region : regions) {
    std::memcpy(to, region.at, region.size);
    to += region.size;
  }
}

void RestoreLoadedSnapshot() {
  const uint8_t* from = loaded.bytes.data();
  for (const CarriedBytes& region : loaded.regions) {
    // Regions are walked in the same order as the take, so each gets back its own bytes; nothing
    // is allocated.
    std::memcpy(region.at, from, region.size);
    from += region.size;
  }
}

void SeekFrameGrid(FrameClock& clock, int fps, int64_t from, int64_t to) {
  // For example, with from 120 and to 60, the snapshot is restored and frames 0 to 59 are run.
  if (to < from) {
    RestoreLoadedSnapshot();
    from = 0;
  }
  // When to is below from and is 0, the restore alone is the whole seek.
  if (from == to) return;
  // Both guards live for the whole loop and undo their effect when the call returns.
  SkippedDrawing skipped;
  const UnseenFrames unseen;
  for (int64_t frame = from; frame < to; ++frame) {
    // Frame 1 at 60 fps runs at 16 ms.
    clock.SetTimeMs(FrameTimeMs(frame, fps));
    RunFrameLogic(clock);
  }
}

void SeekShow(int32_t ms) {
  FrameClock clock(MusicSamples());
  // The live frames before it lie on no grid: always from the loaded state.
  RestoreLoadedSnapshot();
  // For example, ms 1000 gives FirstFrameAt 60, so frames 0 to 59 run and frame 60 at 1000 ms is
  // the next one drawn.
  SeekFrameGrid(clock, kLiveSeekFps, 0, FirstFrameAt(ms, kLiveSeekFps));
}
