// The startup dialog as the system's dialog manager builds it from resource
// 108: a helper thread plays the user (clicks and a list choice), the main
// thread runs the modal dialog and then reads the settings it left.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/win32_platform.h"
#include "runtime/startup_dialog.h"
#include "show/settings.h"

namespace {

// This process's dialog: tests of other processes may show theirs at the
// same time on the same desktop.
HWND WaitForDialog() {
  // Polls up to 1000 times, 10 ms apart, which is about ten seconds, and then gives up with null.
  // Polling is needed because the helper thread starts before the main thread has created the
  // dialog.
  for (int tries = 0; tries < 1000; ++tries) {
    // Each call passes the previous match as the window to search after, so the inner loop visits
    // every top-level window with this class atom and the "Config" caption, in turn, until
    // FindWindowExA returns null.
    for (HWND dialog = nullptr;
         (dialog = FindWindowExA(nullptr, dialog, MAKEINTATOM(32770), "Config")) != nullptr;) {
      DWORD process = 0;
      GetWindowThreadProcessId(dialog, &process);
      // The dialog must also be visible, so one that is still being created is skipped until a
      // later round.
      if (process == GetCurrentProcessId() && IsWindowVisible(dialog)) return dialog;
    }
    Sleep(10);
  }
  return nullptr;
}

// The helper thread writes this and the main thread reads it, but only after join. It records how
// the controls stood before the scripted user touched them.
struct Seen {
  std::vector<int> checked;  // ids of the check boxes checked at start
  // Stays -1 until the helper reads the combo, so a dialog that was never found fails the count
  // check instead of passing by accident.
  int entries = -1;
  std::string selected;
  std::string go;
};

// BM_CLICK is sent, not posted, so the dialog handles the click on its own thread before Click
// returns.
void Click(HWND dialog, int id) {
  SendMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

// Runs the dialog while user acts on it from another thread, then Go!.
int RunDialog(const std::function<void(HWND)>& user, Seen& seen) {
  // Captures user and seen by reference. The join below keeps both alive for the thread's whole
  // run.
  std::thread person([&] {
    const HWND dialog = WaitForDialog();
    // If no dialog is found, nothing is read, so seen keeps its defaults and the expectations in
    // the test report the failure.
    if (!dialog) return;
    // Reads the boxes in this fixed order, and the test compares against a vector in the same
    // order.
    for (int id : {kFullscreenCheck, kTrueColorCheck, kMusicCheck, kPlayRandomCheck}) {
      if (SendDlgItemMessageA(dialog, id, BM_GETCHECK, 0, 0) == BST_CHECKED)
        seen.checked.push_back(id);
    }
    seen.entries =
        static_cast<int>(SendDlgItemMessageA(dialog, kResolutionCombo, CB_GETCOUNT, 0, 0));
    // A 64-byte buffer; GetDlgItemTextA cuts longer text and always terminates it.
    char text[64] = {};
    GetDlgItemTextA(dialog, kResolutionCombo, text, sizeof text);
    seen.selected = text;
    GetDlgItemTextA(dialog, kGoButton, text, sizeof text);
    seen.go = text;
    // The scripted actions run before Go!, and Go! is what reads the combo selection and ends the
    // dialog.
    user(dialog);
    Click(dialog, kGoButton);
  });
  // The dialog is created and runs its modal loop on the main thread, so the helper's sent
  // messages are handled inside that loop.
  Win32Platform platform(GetModuleHandleA(nullptr), SW_SHOWNORMAL);
  const int result = platform.ShowStartupDialog();
  // Joined only after ShowStartupDialog returns. The helper's last Click returns once Go! has been
  // handled.
  person.join();
  return result;
}

// Pairs a scripted user with the settings expected after Go!. The field what becomes the name of
// the instantiated test.
struct DialogCase {
  const char* what;
  std::function<void(HWND)> user;
  ProductionSettingsRecord expected;
};

class StartupDialogResource : public ::testing::TestWithParam<DialogCase> {};

TEST_P(StartupDialogResource, GoLeavesTheChosenSettings) {
  // Every case starts from the defaults, because earlier cases change the global settings.
  ProductionSettings = kDefaultSettings;
  Seen seen;
  EXPECT_EQ(RunDialog(GetParam().user, seen), 0);
  // The starting state is the same in every case: all four boxes checked, four resolutions listed,
  // 800 x 600 chosen.
  EXPECT_EQ(seen.checked,
            (std::vector<int>{kFullscreenCheck, kTrueColorCheck, kMusicCheck, kPlayRandomCheck}));
  EXPECT_EQ(seen.entries, 4);
  EXPECT_EQ(seen.selected, "800 x 600");
  EXPECT_EQ(seen.go, "Go!");
  const ProductionSettingsRecord& want = GetParam().expected;
  EXPECT_EQ(ProductionSettings.ScreenWidth, want.ScreenWidth);
  EXPECT_EQ(ProductionSettings.ScreenHeight, want.ScreenHeight);
  EXPECT_EQ(ProductionSettings.ColorBits, want.ColorBits);
  EXPECT_EQ(ProductionSettings.Fullscreen, want.Fullscreen);
  EXPECT_EQ(ProductionSettings.MusicOn, want.MusicOn);
  EXPECT_EQ(ProductionSettings.PlayRandom, want.PlayRandom);
}

// One click on the true-colour box turns 32 into 16 and a second click gives 32 back. Combo index
// 3 is the last of the four entries (1280 x 960) and index 0 is the first (640 x 480).
INSTANTIATE_TEST_SUITE_P(
    Choices, StartupDialogResource,
    ::testing::Values(
        DialogCase{"Untouched", [](HWND) {}, {800, 600, 32, true, true, true}},
        DialogCase{"TrueColorOff",
                   [](HWND d) { Click(d, kTrueColorCheck); },
                   {800, 600, 16, true, true, true}},
        DialogCase{"TrueColorOffAndOn",
                   [](HWND d) {
                     Click(d, kTrueColorCheck);
                     Click(d, kTrueColorCheck);
                   },
                   {800, 600, 32, true, true, true}},
        DialogCase{"AllSwitchesOff",
                   [](HWND d) {
                     // Clicks three of the four boxes. The true-colour box is left alone, so the
                     // depth stays at 32.
                     for (int id : {kFullscreenCheck, kMusicCheck, kPlayRandomCheck}) Click(d, id);
                   },
                   {800, 600, 32, false, false, false}},
        DialogCase{"LargestResolution",
                   [](HWND d) { SendDlgItemMessageA(d, kResolutionCombo, CB_SETCURSEL, 3, 0); },
                   {1280, 960, 32, true, true, true}},
        DialogCase{"SmallestResolution",
                   [](HWND d) { SendDlgItemMessageA(d, kResolutionCombo, CB_SETCURSEL, 0, 0); },
                   {640, 480, 32, true, true, true}}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(StartupDialogResourceDeathTest, CancelAndCloseEndTheProcessWithStatusZero) {
  // The threadsafe style runs the child by re-executing the test program up to this statement
  // instead of forking, which matters because the child starts a thread.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // 0 leaves the dialog through its Cancel button, 1 through a posted WM_CLOSE.
  for (const int how : {0, 1}) {
    EXPECT_EXIT(
        {
          std::thread person([how] {
            const HWND dialog = WaitForDialog();
            if (how == 0) {
              Click(dialog, kCancelButton);
            } else {
              // PostMessageA returns at once; the dialog's own loop handles the close.
              PostMessageA(dialog, WM_CLOSE, 0, 0);
            }
          });
          person.detach();
          Win32Platform platform(GetModuleHandleA(nullptr), SW_SHOWNORMAL);
          platform.ShowStartupDialog();
          std::exit(3);  // not reached: the dialog ends the process
        },
        ::testing::ExitedWithCode(0), "")
        << (how == 0 ? "Cancel" : "close");
  }
}

// This module has no template 108, so ShowStartupDialog returns -1 without any dialog appearing.
TEST(StartupDialogResource, AMissingTemplateGivesMinusOne) {
  // A module without resource 108: the executable of the system's shell.
  Win32Platform platform(GetModuleHandleA("kernel32.dll"), SW_SHOWNORMAL);
  EXPECT_EQ(platform.ShowStartupDialog(), -1);
}

}  // namespace
