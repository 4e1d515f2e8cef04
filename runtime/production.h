// The show from start to end: dialog, window, loading, music, frame loop,
// teardown. The platform must be installed (SetPlatform) first.
#pragma once

#include <cstdint>

class ShowClock;

// The whole run of the show executable. Returns the process's exit status.
int RunProduction();

// Startup after the dialog: opens the window with ProductionSettings, shows
// the loading screen, creates every object and picture, prepares the
// overlays, builds the schedule and frees the loading picture. The two
// halves below, one after the other.
void LoadShow();
// Opens the window, sets the base GL state and loads the loading picture;
// nothing is drawn yet. ShowProgress may be called from here on: the web
// page draws its download's progress before the rest of the loading.
void OpenShowWindow();
// The rest of LoadShow, from the progress step 0.1 to freeing the loading
// picture; last, the snapshot a backward seek restores (runtime/show_seek.h).
void LoadShowObjects();
// Frees every object and picture in the teardown order and closes the window.
void UnloadShow();

// Opens the music as the show's clock (music on or silent, as the settings
// say) with its spectrum, brings the show's state to fromMs (SeekShow) and
// then plays the music from there; after LoadShow.
void StartShowMusic(int32_t fromMs = 0);
// After the last frame: closes the music, then UnloadShow.
void EndShow();
