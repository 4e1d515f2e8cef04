// The startup dialog as an HTML form on the page: the same template and
// control table (runtime/startup_dialog.h) laid out in dialog units, the
// same dialog procedure behind it. The page's script forwards clicks as
// Command messages and the caption's close box as Close.
//
// The page adds what only a browser has: "Fit window", first in the
// resolution list and chosen (the picture's box in the window), and
// "True Color" greyed out (the page has no colour depth to choose); it greys
// out "Go!" or "Music" where the browser lacks WebGL 2 or Web Audio.
#pragma once

#include "runtime/startup_dialog.h"

class WebDialog final : public DialogControls {
 public:
  // Builds the form, sends InitDialog and returns; onGo runs inside the click
  // on "Go!" (so it may ask for what needs a click: full screen, sound) once
  // the procedure has ended the dialog.
  void Show(void (*onGo)());
  // From the page: a click on control id, or the close box.
  void Command(int id);
  void Close();
  // After Go!: the page's "Fit window" was chosen, so the resolution is
  // still to be set.
  bool FitWindowChosen() const { return fitWindow_; }

  void SetCheck(int id, bool checked) override;
  void AddString(int comboId, const char* text) override;
  void SelectString(int comboId, const char* prefix) override;
  int GetCurrentSelection(int comboId) override;
  void EndDialog(int result) override;

 private:
  void (*onGo_)() = nullptr;
  bool ended_ = false;
  bool fitWindow_ = false;
};
