// [SECTION] Win32 window, display mode and WGL context
//
// The steps and their failures, as the core reports them:
//   RegisterClassA of "Brindle"                 -> WindowFailure::RegisterClass
//   ChangeDisplaySettingsA (fullscreen only)    -> WindowFailure::DisplayMode
//   CreateWindowExA                             -> WindowFailure::CreateWindow
//   opengl32.dll, ChoosePixelFormat, wglCreateContext
//                                               -> WindowFailure::InitGl
// The WGL calls are resolved from opengl32.dll like every GL entry point, so
// the executable imports nothing of GL: a machine without a GL driver gets
// the report instead of a loader error before main.
#include "platform/win32/win32_platform.h"

Win32Window MainWin32Window;

namespace {

constexpr const char* kClassName = "Brindle";
constexpr DWORD kWindowedStyle =
    WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kFullscreenStyle = WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
constexpr BYTE kDepthBits = 16;

// The WGL calls, from opengl32.dll. WINAPI matters: on 32-bit x86 these are
// __stdcall, and a pointer without it unbalances the stack on every call.
using CreateContextFn = HGLRC(WINAPI*)(HDC);
using MakeCurrentFn = BOOL(WINAPI*)(HDC, HGLRC);
using DeleteContextFn = BOOL(WINAPI*)(HGLRC);
CreateContextFn createContext = nullptr;
MakeCurrentFn makeCurrent = nullptr;
DeleteContextFn deleteContext = nullptr;

template <typename Pointer>
bool Resolve(HMODULE library, const char* name, Pointer& slot) {
  slot = reinterpret_cast<Pointer>(reinterpret_cast<void*>(GetProcAddress(library, name)));
  return slot != nullptr;
}

bool RegisterBrindleClass(HINSTANCE instance) {
  WNDCLASSA windowClass{};
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = BrindleWindowProc;
  windowClass.cbClsExtra = 0;
  windowClass.cbWndExtra = 0;
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
  windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  windowClass.lpszMenuName = nullptr;
  windowClass.lpszClassName = kClassName;
  return RegisterClassA(&windowClass) != 0;
}

// Only size, width, height and depth are set; the rest of the record stays
// zero so the driver keeps its own refresh rate and orientation.
bool ChangeToFullscreenMode(int width, int height, int bits) {
  DEVMODEA mode;
  ZeroMemory(&mode, sizeof mode);
  mode.dmSize = sizeof mode;
  mode.dmPelsWidth = static_cast<DWORD>(width);
  mode.dmPelsHeight = static_cast<DWORD>(height);
  mode.dmBitsPerPel = static_cast<DWORD>(bits);
  mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL;
  return ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN) == DISP_CHANGE_SUCCESSFUL;
}

bool InitGl(Win32Window& win, int bits) {
  win.dc = GetDC(win.window);
  PIXELFORMATDESCRIPTOR format;
  ZeroMemory(&format, sizeof format);
  format.nSize = sizeof format;
  format.nVersion = 1;
  format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  format.iPixelType = PFD_TYPE_RGBA;
  format.cColorBits = static_cast<BYTE>(bits);
  format.cDepthBits = kDepthBits;
  format.iLayerType = PFD_MAIN_PLANE;
  const int chosen = ChoosePixelFormat(win.dc, &format);
  SetPixelFormat(win.dc, chosen, &format);
  win.context = createContext(win.dc);
  makeCurrent(win.dc, win.context);
  return chosen != 0 && win.context != nullptr;
}

}  // namespace

LRESULT CALLBACK BrindleWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      MainWin32Window.quitAsked = false;
      return 0;
    case WM_DESTROY:
      MainWin32Window.quitAsked = true;
      PostQuitMessage(0);
      return 0;
    case WM_PAINT:
      // Not validated: the system keeps the window marked for painting,
      // which costs nothing as the frame loop redraws everything anyway.
      return 0;
    case WM_KEYDOWN:
      // Escape ends the show; the window itself stays until CloseWindow.
      if (wParam == VK_ESCAPE) SendMessageA(MainWin32Window.window, WM_DESTROY, 0, 0);
      return 0;
    case WM_SYSCOMMAND:
      // No screen saver or monitor power-down while the show runs.
      if (wParam == SC_SCREENSAVE || wParam == SC_MONITORPOWER) return 0;
      break;
    default:
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

Win32Platform::Win32Platform(HINSTANCE instance, int showCommand)
    : instance_(instance), showCommand_(showCommand) {}

Win32Platform::~Win32Platform() {
  CloseWindow();
  if (glu_) FreeLibrary(glu_);
  if (openGl_) FreeLibrary(openGl_);
}

WindowFailure Win32Platform::OpenWindow(const WindowRequest& request) {
  Win32Window& win = MainWin32Window;
  win.fullscreen = request.fullscreen;
  if (!RegisterBrindleClass(instance_)) return WindowFailure::RegisterClass;

  if (request.fullscreen) {
    if (!ChangeToFullscreenMode(request.width, request.height, request.bits)) {
      return WindowFailure::DisplayMode;
    }
    win.window =
        CreateWindowExA(WS_EX_APPWINDOW, kClassName, request.title, kFullscreenStyle, 0, 0,
                        request.width, request.height, nullptr, nullptr, instance_, nullptr);
    ShowCursor(FALSE);
  } else {
    win.window =
        CreateWindowExA(0, kClassName, request.title, kWindowedStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                        request.width, request.height, nullptr, nullptr, instance_, nullptr);
  }
  if (!win.window) return WindowFailure::CreateWindow;
  ShowWindow(win.window, showCommand_);
  UpdateWindow(win.window);

  if (!openGl_) openGl_ = LoadLibraryA("opengl32.dll");
  if (!openGl_ || !Resolve(openGl_, "wglCreateContext", createContext) ||
      !Resolve(openGl_, "wglMakeCurrent", makeCurrent) ||
      !Resolve(openGl_, "wglDeleteContext", deleteContext)) {
    return WindowFailure::InitGl;
  }
  // A missing glu32.dll shows as a missing glu entry point in the loader.
  if (!glu_) glu_ = LoadLibraryA("glu32.dll");
  return InitGl(win, request.bits) ? WindowFailure::None : WindowFailure::InitGl;
}

// GL 1.1 and GLU entry points are plain exports of the two DLLs; only later
// extensions would need wglGetProcAddress.
void* Win32Platform::GlProcAddress(const char* name) {
  FARPROC address = openGl_ ? GetProcAddress(openGl_, name) : nullptr;
  if (!address && glu_) address = GetProcAddress(glu_, name);
  return reinterpret_cast<void*>(address);
}

// At most one message a frame, never a wait: GetMessageA only runs when
// PeekMessageA has seen one. Its result is not examined: a WM_QUIT is
// dispatched like any other message and changes nothing.
PumpResult Win32Platform::PumpMessage() {
  MSG message;
  if (PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) {
    GetMessageA(&message, nullptr, 0, 0);
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  // Also a destruction that happened outside the pump since the last one.
  const bool quit = MainWin32Window.quitAsked;
  MainWin32Window.quitAsked = false;
  return quit ? PumpResult::Quit : PumpResult::Continue;
}

void Win32Platform::SwapBuffers() {
  if (MainWin32Window.dc) ::SwapBuffers(MainWin32Window.dc);
}

// Context, device context, window, then the desktop's mode and the cursor.
// Handles that were never made are null and their releases do nothing; the
// handles are forgotten afterwards, so a second call releases nothing twice.
void Win32Platform::CloseWindow() {
  Win32Window& win = MainWin32Window;
  if (makeCurrent) makeCurrent(win.dc, nullptr);
  if (deleteContext && win.context) deleteContext(win.context);
  if (win.dc) ReleaseDC(win.window, win.dc);
  if (win.window) DestroyWindow(win.window);
  if (win.fullscreen) {
    ChangeDisplaySettingsA(nullptr, 0);  // back to the registry's mode
    ShowCursor(TRUE);
  }
  win = Win32Window{};
}

uint32_t Win32Platform::TickCount() {
  return GetTickCount();
}
