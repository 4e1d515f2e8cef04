// The startup dialog: its template (one table that every front end lays out
// and that resources/quillhaven.rc must agree with) and its dialog procedure,
// the only logic of the dialog.
//
// A front end (FLTK on Linux, the dialog resource on Windows) creates the
// controls, implements DialogControls over them and feeds StartupDialogProc
// the three messages below. The procedure writes ProductionSettings; Cancel
// and close end the process with status 0 from inside the procedure.
#pragma once

#include <cstdint>

// [SECTION] template
// Dialog units: the horizontal unit is a quarter of the font's average
// character width, the vertical unit an eighth of its height. Front ends map
// them to pixels with DialogUnitsToPixels.

enum class DialogControlKind {
  DefaultPushButton,
  PushButton,
  DropDownCombo,  // drop-down list with vertical scroll bar, tab stop
  AutoCheckBox,
  StaticLeft,
  GroupBox,
  StaticCentred,
};

struct DialogControl {
  DialogControlKind kind;
  int id;            // kNoControlId for controls nobody addresses
  const char* text;  // "" for the combo box
  int x, y, width, height;
};

struct DialogTemplate {
  int resourceId;
  const char* caption;
  const char* fontName;
  int fontPoints;
  int x, y, width, height;
};

inline constexpr int kNoControlId = -1;

inline constexpr int kGoButton = 99;
inline constexpr int kCancelButton = 98;
inline constexpr int kResolutionCombo = 50;
inline constexpr int kFullscreenCheck = 71;
inline constexpr int kTrueColorCheck = 72;
inline constexpr int kMusicCheck = 73;
inline constexpr int kPlayRandomCheck = 74;

inline constexpr DialogTemplate kStartupDialog{108, "Config", "MS Sans Serif", 8, 100, 100,
                                               142, 143};

inline constexpr DialogControl kStartupDialogControls[] = {
    {DialogControlKind::DefaultPushButton, kGoButton, "Go!", 5, 123, 50, 14},
    {DialogControlKind::PushButton, kCancelButton, "Cancel", 85, 123, 50, 14},
    {DialogControlKind::DropDownCombo, kResolutionCombo, "", 55, 20, 80, 61},
    {DialogControlKind::AutoCheckBox, kFullscreenCheck, "Fullscreen", 12, 58, 53, 8},
    {DialogControlKind::AutoCheckBox, kTrueColorCheck, "True Color", 12, 70, 53, 8},
    {DialogControlKind::AutoCheckBox, kMusicCheck, "Music", 12, 82, 53, 8},
    {DialogControlKind::AutoCheckBox, kPlayRandomCheck, "Play Random", 12, 94, 60, 8},
    {DialogControlKind::StaticLeft, kNoControlId, "Resolution", 10, 22, 36, 8},
    {DialogControlKind::GroupBox, kNoControlId, "Performance", 4, 44, 130, 66},
    // Two blanks after the dash: that is the text the viewer has always seen.
    {DialogControlKind::StaticCentred, kNoControlId, "Tallowmere Inc. -  Quillhaven", 7, 5, 120, 8},
};

struct Resolution {
  const char* text;
  int width;
  int height;
};

// Combo box entries in list order; the list index is what Go! reads back.
inline constexpr Resolution kResolutions[] = {
    {"640 x 480", 640, 480},
    {"800 x 600", 800, 600},
    {"1024 x 768", 1024, 768},
    {"1280 x 960", 1280, 960},
};

// The entry selected when the dialog opens, found by its beginning as the
// combo box's prefix search does; it does not follow ScreenWidth.
inline constexpr const char* kInitialResolutionPrefix = "800";

// Pixels for a length in dialog units, rounded to nearest as the dialog
// manager maps them: base is the font's average character width
// (horizontal, unit = base / 4) or height (vertical, unit = base / 8).
inline int DialogUnitsToPixels(int units, int base, int divisor) {
  const int64_t scaled = static_cast<int64_t>(units) * base;
  return static_cast<int>((scaled >= 0 ? scaled + divisor / 2 : scaled - divisor / 2) / divisor);
}

// The front ends that lay the template out themselves (FLTK, the web page)
// measure it in the base units of an 8-point sans serif at 96 dpi: a dialog
// unit is a quarter of 6 pixels across and an eighth of 13 down.
inline constexpr int kDialogBaseWidth = 6;
inline constexpr int kDialogBaseHeight = 13;
inline int DialogPixelsAcross(int units) {
  return DialogUnitsToPixels(units, kDialogBaseWidth, 4);
}
inline int DialogPixelsDown(int units) {
  return DialogUnitsToPixels(units, kDialogBaseHeight, 8);
}

// [SECTION] procedure

enum class DialogMessage {
  InitDialog,  // controls exist; fill them from the settings
  Command,     // wParam: control id in the low 16 bits, notification code above (0 = click)
  Close,       // the caption's close button or Alt+F4
};

// What the procedure does to the controls. Implemented by each front end.
class DialogControls {
 public:
  virtual void SetCheck(int id, bool checked) = 0;
  virtual void AddString(int comboId, const char* text) = 0;
  // Selects the first entry that begins with prefix (ignoring case); leaves
  // the selection alone when none does.
  virtual void SelectString(int comboId, const char* prefix) = 0;
  // Index of the selected entry, or -1 when nothing is selected.
  virtual int GetCurrentSelection(int comboId) = 0;
  // Ends the modal loop once the procedure returns.
  virtual void EndDialog(int result) = 0;

 protected:
  ~DialogControls() = default;
};

// The dialog procedure. Returns 0 for every message. Cancel (98) and Close
// end the dialog and then the process with status 0; they never return.
intptr_t StartupDialogProc(DialogControls& controls, DialogMessage message, uintptr_t wParam);
