// The show from start to end: dialog, window, loading, music, frame loop,
// teardown. The platform must be installed (SetPlatform) first.
#pragma once

#include <cstdint>

class ShowClock;

// The whole run of the show executable. Returns the process's exit status.
int RunProduction();

// Startup after the dialog: opens the window with ProductionSettings, shows
// the loading screen, creates every object and picture, prepares the
// overlays, builds the schedule and frees the loading picture.
void LoadShow();
// Frees every object and picture in the teardown order and closes the window.
void UnloadShow();
