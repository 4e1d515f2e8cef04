/*
 * Runs the whole show in order: default settings and the dialog, then the window and loading
 * screen, then objects and schedule, then the music with an optional seek to the start moment,
 * then the frame loop on the music's clock, and finally teardown. LoadShow must come before
 * StartShowMusic, because the seek restores the snapshot that loading takes last.
 */
#include "runtime/production.h"

#include "engine/brdWinAPI.h"
#include "engine/music.h"
#include "engine/platform.h"
#include "runtime/frame_loop.h"
#include "runtime/loading_screen.h"
#include "runtime/show_clock.h"
#include "runtime/show_facts.h"
#include "runtime/show_object_lifetime.h"
#include "runtime/show_seek.h"
#include "runtime/start_moment.h"
#include "runtime/timeline.h"
#include "scenes/scenes.h"
#include "scenes/sine_table.h"
#include "show/random.h"
#include "show/settings.h"
#include "show/show_objects.h"

namespace {
constexpr const char* kTitle = "Quillhaven";
}  // namespace

void OpenShowWindow() {
  const ProductionSettingsRecord& settings = ProductionSettings;
  OpenWindow(kTitle, settings.ScreenWidth, settings.ScreenHeight, settings.ColorBits,
             settings.Fullscreen);
  LoadingScreenInit();
  BuildSineTable();
}

void LoadShowObjects() {
  const ProductionSettingsRecord& settings = ProductionSettings;
  // Steps 0.1 and 0.9 frame the object creation, which draws steps 0.2 to 0.8 itself.
  ShowProgress(0.1);
  CreateShowObjects();
  PrepareOverlays();
  ShowProgress(0.9);
  if (settings.PlayRandom) {
    BuildRandomSchedule();
  } else {
    BuildFixedSchedule();
  }
  ShowProgress(1.0);
  FreeLoadingPicture();
  // The snapshot is taken last so that it holds the state after the schedule is built.
  TakeLoadedSnapshot();
}

void LoadShow() {
  OpenShowWindow();
  LoadShowObjects();
}

void UnloadShow() {
  FreeShowObjects();
  CloseWindow();
}

void StartShowMusic(int32_t fromMs) {
  MusicOpen(kSoundtrackPath, ProductionSettings.MusicOn);
  MusicEnableSpectrum();
  // The seek reads the music's samples, so it comes after the opening, and
  // before the playing: the music starts where the picture does, and nothing
  // of it is heard while the seek runs.
  if (fromMs > 0) SeekShow(fromMs);
  MusicPlay(fromMs);
}

void EndShow() {
  MusicClose();
  UnloadShow();
}

int RunProduction() {
  // Any value not above 0 starts the show from the beginning with no seek.
  const int32_t fromMs = StartMomentFromEnvironment();
  Platform& platform = CurrentPlatform();
  // The generator is seeded from the platform's tick count.
  SeedRandom(platform.TickCount());
  // The defaults are in place before the dialog runs.
  ProductionSettings = kDefaultSettings;
  if (platform.ShowStartupDialog() == -1) {
    ReportError("Startup Dialog", "Can`t create startup dialog");
  }
  LoadShow();
  StartShowMusic(fromMs);

  // This clock lives only while the loop runs, which ends when the running flag is cleared or the
  // time reaches kShowEndMs.
  MusicClock clock;
  RunFrameLoop(clock);

  // The music is closed before the objects are freed and the window is closed.
  EndShow();
  return 0;
}
