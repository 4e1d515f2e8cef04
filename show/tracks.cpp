#include "show/tracks.h"

TrackTable BackgroundTrack;
TrackTable SetupTrack;
TrackTable RenderTrack;
TrackTable OverlayTrack1;
TrackTable OverlayTrack2;
TrackTable AfterSwapTrack;
int32_t SceneId = 0;
