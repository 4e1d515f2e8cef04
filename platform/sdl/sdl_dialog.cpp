// [SECTION] FLTK front end of the startup dialog
//
// Lays out kStartupDialog / kStartupDialogControls with FLTK widgets and feeds
// StartupDialogProc the messages the dialog manager would send: InitDialog
// before the window shows, a Command with the control id for each click,
// Close for the caption's close button. The procedure holds all the logic;
// this file only translates.
//
// Dialog units are mapped with the base units of an 8-point sans serif at
// 96 dpi (6 x 13 pixels), not measured from the installed font, so that the
// dialog has the same size and the controls the same places everywhere.
#include <strings.h>

#include <cstring>
#include <map>
#include <string>

// clang-format off
// Our headers before FLTK's: FL/x.H brings Xlib, whose macros (None, ...)
// collide with names of ours.
#include "platform/sdl/sdl_platform.h"
#include "runtime/startup_dialog.h"
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Double_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
// clang-format on

namespace {

// 8 points at 96 dpi would be 11 pixels, but the system's sans serif is
// wider than the template's font: at 10 pixels every text fits the rectangle
// the template gives it, as it does on the show's home platform.
constexpr int kFontPixels = 10;
// A closed drop-down shows one line; the template's height is that of the
// open list.
constexpr int kComboClosedUnits = 12;
// A group box's frame starts half a text line below its top, under its label.
constexpr int kGroupLabelUnits = 4;
// Windows' command id for the Escape key; the procedure ignores it.
constexpr uintptr_t kEscapeCommand = 2;
// The notification a combo box sends when its selection changes.
constexpr uintptr_t kSelectionChanged = 1;

// Short names: the layout below converts on nearly every line.
constexpr auto Px = DialogPixelsAcross;
constexpr auto Py = DialogPixelsDown;

class FltkDialog final : public DialogControls {
 public:
  FltkDialog()
      : window_(Px(kStartupDialog.x), Py(kStartupDialog.y), Px(kStartupDialog.width),
                Py(kStartupDialog.height), kStartupDialog.caption) {
    window_.xclass("Quillhaven");
    window_.set_modal();
    window_.callback(OnWindow, this);
    for (const DialogControl& control : kStartupDialogControls) Add(control);
    window_.end();
  }

  int Run() {
    StartupDialogProc(*this, DialogMessage::InitDialog, 0);
    if (ended_) return result_;
    window_.show();
    while (!ended_) Fl::wait();
    window_.hide();
    Fl::flush();
    return result_;
  }

  void SetCheck(int id, bool checked) override {
    if (auto* box = dynamic_cast<Fl_Check_Button*>(Find(id))) box->value(checked ? 1 : 0);
  }

  void AddString(int comboId, const char* text) override {
    auto* combo = dynamic_cast<Fl_Choice*>(Find(comboId));
    if (!combo) return;
    // add() reads '/', '&', '_' and '\\' as menu syntax unless escaped.
    std::string item;
    for (const char* p = text; *p; ++p) {
      if (std::strchr("/&_\\", *p)) item += '\\';
      item += *p;
    }
    combo->add(item.c_str());
  }

  void SelectString(int comboId, const char* prefix) override {
    auto* combo = dynamic_cast<Fl_Choice*>(Find(comboId));
    if (!combo) return;
    const size_t length = std::strlen(prefix);
    for (int i = 0; i < combo->size() - 1; ++i) {
      const char* text = combo->text(i);
      if (text && strncasecmp(text, prefix, length) == 0) {
        combo->value(i);
        return;
      }
    }
  }

  int GetCurrentSelection(int comboId) override {
    auto* combo = dynamic_cast<Fl_Choice*>(Find(comboId));
    return combo ? combo->value() : -1;
  }

  void EndDialog(int result) override {
    result_ = result;
    ended_ = true;
  }

 private:
  Fl_Widget* Find(int id) {
    auto it = byId_.find(id);
    return it == byId_.end() ? nullptr : it->second;
  }

  void Add(const DialogControl& c) {
    const int x = Px(c.x), y = Py(c.y), w = Px(c.width), h = Py(c.height);
    Fl_Widget* widget = nullptr;
    switch (c.kind) {
      case DialogControlKind::DefaultPushButton:
      case DialogControlKind::PushButton: {
        auto* button = new Fl_Button(x, y, w, h, c.text);
        if (c.kind == DialogControlKind::DefaultPushButton) button->shortcut(FL_Enter);
        widget = button;
        break;
      }
      case DialogControlKind::DropDownCombo:
        widget = new Fl_Choice(x, y, w, Py(kComboClosedUnits));
        widget->when(FL_WHEN_CHANGED);
        break;
      case DialogControlKind::AutoCheckBox:
        widget = new Fl_Check_Button(x, y, w, h, c.text);  // toggles itself, like an auto box
        break;
      case DialogControlKind::StaticLeft:
      case DialogControlKind::StaticCentred: {
        auto* text = new Fl_Box(FL_NO_BOX, x, y, w, h, c.text);
        text->align(FL_ALIGN_INSIDE |
                    (c.kind == DialogControlKind::StaticLeft ? FL_ALIGN_LEFT : FL_ALIGN_CENTER));
        widget = text;
        break;
      }
      case DialogControlKind::GroupBox: {
        const int labelHeight = Py(kGroupLabelUnits);
        new Fl_Box(FL_ENGRAVED_FRAME, x, y + labelHeight, w, h - labelHeight, nullptr);
        fl_font(FL_HELVETICA, kFontPixels);
        auto* label = new Fl_Box(FL_FLAT_BOX, x + Px(2), y, static_cast<int>(fl_width(c.text)) + 4,
                                 Py(8), c.text);
        label->align(FL_ALIGN_INSIDE | FL_ALIGN_LEFT);
        widget = label;
        break;
      }
    }
    widget->labelsize(kFontPixels);
    widget->labelfont(FL_HELVETICA);
    if (auto* choice = dynamic_cast<Fl_Choice*>(widget)) choice->textsize(kFontPixels);
    if (c.id != kNoControlId) {
      byId_[c.id] = widget;
      widget->callback(OnControl, this);
    }
  }

  int IdOf(const Fl_Widget* widget) const {
    for (const auto& [id, candidate] : byId_) {
      if (candidate == widget) return id;
    }
    return kNoControlId;
  }

  // user_data carries the dialog, so the id is looked up (ten controls).
  static void OnControl(Fl_Widget* widget, void* self) {
    auto& dialog = *static_cast<FltkDialog*>(self);
    const auto id = static_cast<uintptr_t>(dialog.IdOf(widget));
    const uintptr_t wParam = dynamic_cast<Fl_Choice*>(widget) ? (kSelectionChanged << 16) | id : id;
    StartupDialogProc(dialog, DialogMessage::Command, wParam);
  }

  static void OnWindow(Fl_Widget*, void* self) {
    auto& dialog = *static_cast<FltkDialog*>(self);
    if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) {
      StartupDialogProc(dialog, DialogMessage::Command, kEscapeCommand);
    } else {
      StartupDialogProc(dialog, DialogMessage::Close, 0);
    }
  }

  Fl_Double_Window window_;
  std::map<int, Fl_Widget*> byId_;  // widgets are owned by window_
  bool ended_ = false;
  int result_ = 0;
};

}  // namespace

int SdlPlatform::ShowStartupDialog() {
  // FLTK ends the process when it cannot reach a display; look first, so that
  // the failure is reported as the dialog's.
  Display* display = XOpenDisplay(nullptr);
  if (!display) return -1;
  fl_open_display(display);
  FltkDialog dialog;
  return dialog.Run();
}
