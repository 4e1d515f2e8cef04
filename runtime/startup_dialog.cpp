/*
 * On InitDialog the procedure copies ProductionSettings into the controls. Each later check-box
 * click flips the matching setting, and Go! takes the resolution from the combo's list index.
 * Boxes and settings stay in step only because both toggle together, so InitDialog must check
 * exactly the switches that are on.
 */
#include "runtime/startup_dialog.h"

#include <cstdlib>
#include <iterator>

#include "show/settings.h"

namespace {

// Cancel and close leave before anything was opened: nothing to release.
[[noreturn]] void EndAndQuit(DialogControls& controls) {
  // The process ends right here; the modal loop never resumes.
  controls.EndDialog(0);
  std::exit(0);
}

void InitDialog(DialogControls& controls) {
  const ProductionSettingsRecord& settings = ProductionSettings;
  // Only the switches that are on get checked; the others stay as created.
  if (settings.Fullscreen) controls.SetCheck(kFullscreenCheck, true);
  // Any ColorBits other than 32 shows as unchecked, and the first click then sets 32.
  if (settings.ColorBits == 32) controls.SetCheck(kTrueColorCheck, true);
  if (settings.MusicOn) controls.SetCheck(kMusicCheck, true);
  if (settings.PlayRandom) controls.SetCheck(kPlayRandomCheck, true);
  for (const Resolution& resolution : kResolutions) {
    controls.AddString(kResolutionCombo, resolution.text);
  }
  // Found by prefix, so the 800 x 600 entry is selected whatever ScreenWidth holds.
  controls.SelectString(kResolutionCombo, kInitialResolutionPrefix);
}

void Go(DialogControls& controls) {
  const int index = controls.GetCurrentSelection(kResolutionCombo);
  // An index of -1 (nothing selected) or one past the table leaves width and height as they were.
  if (index >= 0 && index < static_cast<int>(std::size(kResolutions))) {
    ProductionSettings.ScreenWidth = kResolutions[index].width;
    ProductionSettings.ScreenHeight = kResolutions[index].height;
  }
  controls.EndDialog(0);
}

}  // namespace

intptr_t StartupDialogProc(DialogControls& controls, DialogMessage message, uintptr_t wParam) {
  ProductionSettingsRecord& settings = ProductionSettings;
  switch (message) {
    case DialogMessage::InitDialog:
      InitDialog(controls);
      break;
    case DialogMessage::Command:
      // The full wParam: a notification other than a click (code 0) is not a command.
      switch (wParam) {
        case kFullscreenCheck:
          settings.Fullscreen = !settings.Fullscreen;
          break;
        case kTrueColorCheck:
          settings.ColorBits = settings.ColorBits == 32 ? 16 : 32;
          break;
        case kMusicCheck:
          settings.MusicOn = !settings.MusicOn;
          break;
        case kPlayRandomCheck:
          settings.PlayRandom = !settings.PlayRandom;
          break;
        case kGoButton:
          Go(controls);
          break;
        case kCancelButton:
          EndAndQuit(controls);
        // EndAndQuit never returns, so nothing falls through into default.
        default:
          break;
      }
      break;
    case DialogMessage::Close:
      // No break is needed: EndAndQuit never returns.
      EndAndQuit(controls);
  }
  return 0;
}
