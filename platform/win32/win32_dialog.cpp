// [SECTION] Startup dialog from resource 108
//
// The system's dialog manager builds the dialog from the template in
// resources/quillhaven.rc and runs the modal loop; this file only hands its
// three messages to StartupDialogProc and carries the procedure's control
// calls back as dialog item messages.
#include "platform/win32/win32_platform.h"
#include "runtime/startup_dialog.h"

namespace {

class DialogItems final : public DialogControls {
 public:
  explicit DialogItems(HWND dialog) : dialog_(dialog) {}

  void SetCheck(int id, bool checked) override {
    SendDlgItemMessageA(dialog_, id, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  void AddString(int comboId, const char* text) override {
    SendDlgItemMessageA(dialog_, comboId, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  }
  void SelectString(int comboId, const char* prefix) override {
    // -1: search the whole list from its start.
    SendDlgItemMessageA(dialog_, comboId, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                        reinterpret_cast<LPARAM>(prefix));
  }
  int GetCurrentSelection(int comboId) override {
    return static_cast<int>(
        SendDlgItemMessageA(dialog_, comboId, CB_GETCURSEL, 0, 0));  // CB_ERR is -1
  }
  void EndDialog(int result) override { ::EndDialog(dialog_, result); }

 private:
  HWND dialog_;
};

// Every message answers 0, so the dialog manager does the rest (focus, the
// Escape and Enter keys, painting).
INT_PTR CALLBACK StartupDialogWindowProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  DialogItems items(dialog);
  switch (message) {
    case WM_INITDIALOG:
      StartupDialogProc(items, DialogMessage::InitDialog, 0);
      break;
    case WM_COMMAND:
      StartupDialogProc(items, DialogMessage::Command, wParam);
      break;
    case WM_CLOSE:
      StartupDialogProc(items, DialogMessage::Close, 0);
      break;
    default:
      break;
  }
  return 0;
}

}  // namespace

int Win32Platform::ShowStartupDialog() {
  const INT_PTR result = DialogBoxParamA(instance_, MAKEINTRESOURCEA(kStartupDialog.resourceId),
                                         nullptr, StartupDialogWindowProc, 0);
  return static_cast<int>(result);
}
