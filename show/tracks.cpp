/*
 * Defines the track tables, whose entries are null until a schedule builder fills them; a seek
 * restores only SceneId.
 */
#include "show/tracks.h"

#include "show/carried_state.h"

TrackTable BackgroundTrack;
TrackTable SetupTrack;
TrackTable RenderTrack;
TrackTable OverlayTrack1;
TrackTable OverlayTrack2;
TrackTable AfterSwapTrack;
int32_t SceneId = 0;

namespace {
const Carried carriedSceneId(SceneId);
}  // namespace
