// The Win32 window, its procedure, the one-message pump and GL by name,
// against the real window manager of the system the tests run on.
#include <gtest/gtest.h>

#include "platform/win32/win32_platform.h"

namespace {

class Win32WindowTest : public ::testing::Test {
 protected:
  void TearDown() override {
    platform_.CloseWindow();
    // The class stays registered until the process ends; the next test
    // registers it again.
    UnregisterClassA("Brindle", GetModuleHandleA(nullptr));
  }

  WindowFailure OpenWindowed() {
    return platform_.OpenWindow({"Quillhaven test", 320, 240, 32, false});
  }

  // Removes everything waiting except WM_PAINT, which an unvalidated window
  // always has.
  static void DrainQueue() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, WM_PAINT - 1, PM_REMOVE) ||
           PeekMessageA(&message, nullptr, WM_PAINT + 1, 0xFFFF, PM_REMOVE)) {
    }
  }

  Win32Platform platform_{GetModuleHandleA(nullptr), SW_SHOWNORMAL};
};

TEST_F(Win32WindowTest, WindowedOpenGivesAVisibleRunningWindowWithAGlContext) {
  ASSERT_EQ(OpenWindowed(), WindowFailure::None);
  const HWND window = MainWin32Window.window;
  EXPECT_EQ(platform_.PumpMessage(), PumpResult::Continue);
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_NE(MainWin32Window.dc, nullptr);
  EXPECT_NE(MainWin32Window.context, nullptr);
  // The requested size is the outer size: caption and border are inside it.
  RECT outer{}, client{};
  GetWindowRect(window, &outer);
  GetClientRect(window, &client);
  EXPECT_EQ(outer.right - outer.left, 320);
  EXPECT_EQ(outer.bottom - outer.top, 240);
  EXPECT_LT(client.bottom, 240);
  char className[16] = {};
  GetClassNameA(window, className, sizeof className);
  EXPECT_STREQ(className, "Brindle");
  const LONG style = GetWindowLongA(window, GWL_STYLE);
  EXPECT_EQ(style & (WS_POPUP | WS_CAPTION | WS_SYSMENU), WS_POPUP | WS_CAPTION | WS_SYSMENU);

  platform_.CloseWindow();
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(MainWin32Window.window, nullptr);
}

TEST_F(Win32WindowTest, GlAndGluEntryPointsResolveByNameAndMissingOnesAreNull) {
  ASSERT_EQ(OpenWindowed(), WindowFailure::None);
  for (const char* name :
       {"glBegin", "glCopyTexSubImage2D", "gluPerspective", "gluBuild2DMipmaps"}) {
    EXPECT_NE(platform_.GlProcAddress(name), nullptr) << name;
  }
  EXPECT_EQ(platform_.GlProcAddress("glNoSuchEntryPoint"), nullptr);
}

struct ProcCase {
  const char* what;
  UINT message;
  WPARAM wParam;
  PumpResult nextPump;  // what the pump after the message reports
  bool windowAfter;
};

class WindowProcedure : public Win32WindowTest, public ::testing::WithParamInterface<ProcCase> {};

TEST_P(WindowProcedure, AnswersAsItsTableSays) {
  const ProcCase& c = GetParam();
  ASSERT_EQ(OpenWindowed(), WindowFailure::None);
  const HWND window = MainWin32Window.window;
  const LRESULT result = SendMessageA(window, c.message, c.wParam, 0);
  if (c.message != WM_CLOSE) {
    EXPECT_EQ(result, 0);
  }
  EXPECT_EQ(IsWindow(window) != FALSE, c.windowAfter);
  EXPECT_EQ(platform_.PumpMessage(), c.nextPump);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, WindowProcedure,
    ::testing::Values(
        // Escape ends the show but the window stays for the last frame.
        ProcCase{"Escape", WM_KEYDOWN, VK_ESCAPE, PumpResult::Quit, true},
        ProcCase{"OtherKey", WM_KEYDOWN, 'A', PumpResult::Continue, true},
        ProcCase{"ScreenSaver", WM_SYSCOMMAND, SC_SCREENSAVE, PumpResult::Continue, true},
        ProcCase{"MonitorPower", WM_SYSCOMMAND, SC_MONITORPOWER, PumpResult::Continue, true},
        ProcCase{"Paint", WM_PAINT, 0, PumpResult::Continue, true},
        // The close button: the default handling destroys the window.
        ProcCase{"Close", WM_CLOSE, 0, PumpResult::Quit, false},
        ProcCase{"Destroy", WM_DESTROY, 0, PumpResult::Quit, true}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(Win32WindowTest, PumpHandlesOneMessageAFrame) {
  ASSERT_EQ(OpenWindowed(), WindowFailure::None);
  DrainQueue();
  PostMessageA(MainWin32Window.window, WM_KEYDOWN, 'A', 0);
  PostMessageA(MainWin32Window.window, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(platform_.PumpMessage(), PumpResult::Continue)
      << "the second message must wait for the next frame";
  EXPECT_EQ(platform_.PumpMessage(), PumpResult::Quit);
  // Escape posts WM_QUIT through WM_DESTROY; the pump dispatches it like any
  // other message, reports no second quit, and the window is still there.
  EXPECT_EQ(platform_.PumpMessage(), PumpResult::Continue);
  EXPECT_TRUE(IsWindow(MainWin32Window.window));
}

TEST_F(Win32WindowTest, FailuresAreReportedByStep) {
  // A class of that name already registered: registration fails.
  WNDCLASSA taken{};
  taken.lpfnWndProc = DefWindowProcA;
  taken.hInstance = GetModuleHandleA(nullptr);
  taken.lpszClassName = "Brindle";
  ASSERT_NE(RegisterClassA(&taken), 0);
  EXPECT_EQ(OpenWindowed(), WindowFailure::RegisterClass);
  UnregisterClassA("Brindle", GetModuleHandleA(nullptr));

  // A mode no display has.
  DEVMODEA before{};
  before.dmSize = sizeof before;
  EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &before);
  EXPECT_EQ(platform_.OpenWindow({"Quillhaven test", 1234, 567, 32, true}),
            WindowFailure::DisplayMode);
  platform_.CloseWindow();
  DEVMODEA after{};
  after.dmSize = sizeof after;
  EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &after);
  EXPECT_EQ(after.dmPelsWidth, before.dmPelsWidth);
  EXPECT_EQ(after.dmPelsHeight, before.dmPelsHeight);
  EXPECT_EQ(MainWin32Window.window, nullptr);
}

}  // namespace
