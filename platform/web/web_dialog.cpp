/*
 * Drives the page's HTML form from the shared startup dialog. Show sends the caption and every
 * control of the template, converted from dialog units to pixels, then lets the dialog procedure
 * fill the form through InitDialog, and finally tells the page which ids are the resolution list,
 * True Color, Go! and Music. After that the page calls Command and Close, which reach the
 * procedure only while the dialog has not ended; EndDialog marks it ended and removes the form.
 */
#include "platform/web/web_dialog.h"

#include <emscripten.h>

namespace {

// clang-format off
EM_JS(void, PageDialogBegin, (const char* caption, int width, int height), {
  Module.page.dialogBegin(UTF8ToString(caption), width, height);
});
EM_JS(void, PageDialogAdd, (int kind, int id, const char* text, int x, int y, int width,
                            int height), {
  Module.page.dialogAdd(kind, id, UTF8ToString(text), x, y, width, height);
});
EM_JS(void, PageDialogSetCheck, (int id, int checked), {
  Module.page.dialogSetCheck(id, checked != 0);
});
EM_JS(void, PageDialogAddString, (int id, const char* text), {
  Module.page.dialogAddString(id, UTF8ToString(text));
});
EM_JS(void, PageDialogSelectString, (int id, const char* prefix), {
  Module.page.dialogSelectString(id, UTF8ToString(prefix));
});
EM_JS(int, PageDialogSelection, (int id), {
  return Module.page.dialogSelection(id);
});
EM_JS(void, PageDialogReady, (int comboId, int trueColorId, int goId, int musicId), {
  Module.page.dialogReady(comboId, trueColorId, goId, musicId);
});
EM_JS(void, PageDialogEnd, (), {
  Module.page.dialogEnd();
});
// clang-format on

}  // namespace

void WebDialog::Show(void (*onGo)()) {
  onGo_ = onGo;
  PageDialogBegin(kStartupDialog.caption, DialogPixelsAcross(kStartupDialog.width),
                  DialogPixelsDown(kStartupDialog.height));
  for (const DialogControl& control : kStartupDialogControls) {
    PageDialogAdd(static_cast<int>(control.kind), control.id, control.text,
                  DialogPixelsAcross(control.x), DialogPixelsDown(control.y),
                  DialogPixelsAcross(control.width), DialogPixelsDown(control.height));
  }
  // InitDialog must come after every control is added, because the procedure fills the list and
  // the checks by id through AddString and SetCheck.
  StartupDialogProc(*this, DialogMessage::InitDialog, 0);
  PageDialogReady(kResolutionCombo, kTrueColorCheck, kGoButton, kMusicCheck);
}

void WebDialog::Command(int id) {
  // Clicks that arrive after EndDialog are dropped, so through Command onGo runs at most once.
  if (ended_) return;
  StartupDialogProc(*this, DialogMessage::Command, static_cast<uintptr_t>(id));
  // Only Go! comes back ended: Cancel ends the process inside the procedure.
  if (ended_) onGo_();
}

void WebDialog::Close() {
  if (!ended_) StartupDialogProc(*this, DialogMessage::Close, 0);
}

void WebDialog::SetCheck(int id, bool checked) {
  PageDialogSetCheck(id, checked);
}

void WebDialog::AddString(int comboId, const char* text) {
  PageDialogAddString(comboId, text);
}

void WebDialog::SelectString(int comboId, const char* prefix) {
  PageDialogSelectString(comboId, prefix);
}

// The page's list has "Fit window" before the template's entries: it reads
// as no selection, which leaves the settings to OnGo.
int WebDialog::GetCurrentSelection(int comboId) {
  const int index = PageDialogSelection(comboId);
  // For example, page index 0 (Fit window) returns -1 and sets fitWindow_, while page index 3
  // returns 2, the template's third entry.
  fitWindow_ = index == 0;
  return index - 1;
}

void WebDialog::EndDialog(int /*result*/) {
  ended_ = true;
  PageDialogEnd();
}
