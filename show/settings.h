// The viewer's choices for one run: set to their defaults at start, changed
// only by the startup dialog, read-only once the window opens.
#pragma once

struct ProductionSettingsRecord {
  int ScreenWidth;
  int ScreenHeight;
  int ColorBits;  // 16 or 32
  bool Fullscreen;
  bool MusicOn;
  bool PlayRandom;
};

inline constexpr ProductionSettingsRecord kDefaultSettings{800, 600, 32, true, true, true};

extern ProductionSettingsRecord ProductionSettings;
