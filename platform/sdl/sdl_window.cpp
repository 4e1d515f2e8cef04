// [SECTION] SDL2 window, display mode and GL context
//
// The window steps map onto SDL as follows (the core turns each failure into
// its report):
//   starting the video subsystem      -> WindowFailure::RegisterClass
//   finding and setting an exact mode -> WindowFailure::DisplayMode
//   creating the window               -> WindowFailure::CreateWindow
//   opening libGL, creating the context and making it current, or starting
//   the ES 3.0 layer                   -> WindowFailure::InitGl
// GL and GLU entry points are looked up in libGL.so.1 and libGLU.so.1
// (GlLibraries): SDL_GL_GetProcAddress answers non-null even for names that do
// not exist, so it cannot tell the loader that an entry point is missing.
//
// Which GL: a GL 1.1 context when the system gives one, otherwise an OpenGL
// ES 3.0 context with the show's table implemented over it (platform/gles3).
// QUILLHAVEN_GL=legacy or QUILLHAVEN_GL=es3 in the environment forces one.
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/brdWinAPI.h"
#include "platform/gles3/gles3_gl.h"
#include "platform/linux/boot_clock.h"
#include "platform/sdl/sdl_platform.h"

namespace {

constexpr const char* kGlChoice = "QUILLHAVEN_GL";

enum class GlChoice { Either, Legacy, Es3 };

GlChoice ChosenGl() {
  const char* value = std::getenv(kGlChoice);
  if (value && std::strcmp(value, "legacy") == 0) return GlChoice::Legacy;
  if (value && std::strcmp(value, "es3") == 0) return GlChoice::Es3;
  return GlChoice::Either;
}

// Channel sizes that make up the requested colour bits; no stencil or
// accumulation bits. GL 1.1 gets no alpha; ES 3.0 needs it to copy the screen
// into RGBA textures (the layer keeps it at 1).
void RequestPixelFormat(int bits, bool es3) {
  const bool trueColor = bits > 16;
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, trueColor ? 8 : 5);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, trueColor ? 8 : 6);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, trueColor ? 8 : 5);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, es3 ? 8 : 0);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                      es3 ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, es3 ? 3 : 1);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es3 ? 0 : 1);
}

// The display's mode of exactly width x height, if it has one. SDL's closest
// mode may be larger; a show that asked for 800 x 600 must never run at
// another size, so only an exact match counts. The colour depth of an X
// screen is fixed when the server starts: the requested depth goes to the GL
// context, the mode keeps the display's own.
bool FindExactMode(int width, int height, SDL_DisplayMode& mode) {
  SDL_DisplayMode wanted{};
  wanted.w = width;
  wanted.h = height;
  return SDL_GetClosestDisplayMode(0, &wanted, &mode) != nullptr && mode.w == width &&
         mode.h == height;
}

}  // namespace

SdlPlatform::SdlPlatform() = default;

SdlPlatform::~SdlPlatform() {
  CloseWindow();
  SDL_Quit();
}

WindowFailure SdlPlatform::OpenWindow(const WindowRequest& request) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return WindowFailure::RegisterClass;
  const GlChoice choice = ChosenGl();
  if (choice != GlChoice::Es3) {
    const WindowFailure legacy = OpenWindowWith(request, false);
    if (legacy != WindowFailure::InitGl || choice == GlChoice::Legacy) return legacy;
    // No GL 1.1 context here: a window with the ES 3.0 pixel format instead.
    CloseWindow();
  }
  return OpenWindowWith(request, true);
}

WindowFailure SdlPlatform::OpenWindowWith(const WindowRequest& request, bool es3) {
  fullscreen_ = request.fullscreen;
  es3_ = es3;
  SDL_DisplayMode mode{};
  if (request.fullscreen && !FindExactMode(request.width, request.height, mode)) {
    return WindowFailure::DisplayMode;
  }

  RequestPixelFormat(request.bits, es3);
  const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
  if (request.fullscreen) {
    window_ = SDL_CreateWindow(request.title, 0, 0, request.width, request.height, flags);
  } else {
    window_ = SDL_CreateWindow(request.title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                               request.width, request.height, flags);
  }
  if (!window_) return WindowFailure::CreateWindow;

  if (request.fullscreen) {
    if (SDL_SetWindowDisplayMode(window_, &mode) != 0 ||
        SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN) != 0) {
      return WindowFailure::DisplayMode;
    }
    SDL_ShowCursor(SDL_DISABLE);
  }
  SDL_ShowWindow(window_);
  if (!request.fullscreen) {
    // width x height is the outer size, frame included, as on the show's home
    // platform; without a window manager there is no frame to take off.
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) == 0 &&
        top + bottom + left + right > 0) {
      SDL_SetWindowSize(window_, request.width - left - right, request.height - top - bottom);
    }
  }
  SDL_DisableScreenSaver();

  // The show has no frame limiter, and neither context sets a swap interval:
  // the driver's default (vertical sync on most) keeps the picture whole and
  // a fast GPU from spinning at thousands of frames a second, as on Windows.
  if (es3) return StartEs3Context();
  if (!gl_.Open()) return WindowFailure::InitGl;

  context_ = SDL_GL_CreateContext(window_);
  if (!context_ || SDL_GL_MakeCurrent(window_, context_) != 0) return WindowFailure::InitGl;
  return WindowFailure::None;
}

WindowFailure SdlPlatform::StartEs3Context() {
  context_ = SDL_GL_CreateContext(window_);
  if (!context_ || SDL_GL_MakeCurrent(window_, context_) != 0) return WindowFailure::InitGl;
  int width = 0, height = 0;
  SDL_GL_GetDrawableSize(window_, &width, &height);
  std::string error;
  if (!StartGles3Layer([](const char* name) { return SDL_GL_GetProcAddress(name); }, width, height,
                       error)) {
    SDL_LogError(SDL_LOG_CATEGORY_VIDEO, "OpenGL ES 3.0: %s", error.c_str());
    return WindowFailure::InitGl;
  }
  return WindowFailure::None;
}

void* SdlPlatform::GlProcAddress(const char* name) {
  if (es3_) return Gles3ProcAddress(name);
  return gl_.ProcAddress(name);
}

// The window procedure: one waiting event at most, never a wait.
PumpResult SdlPlatform::PumpMessage() {
  SDL_Event event;
  if (!SDL_PollEvent(&event)) return PumpResult::Continue;
  switch (event.type) {
    case SDL_KEYDOWN:
      // Escape stops the show; the window stays until CloseWindow.
      if (event.key.keysym.sym == SDLK_ESCAPE) return PumpResult::Quit;
      break;
    case SDL_WINDOWEVENT:
      // The close button destroys the window; here it is hidden and released
      // by CloseWindow after the last frame, which still draws into it.
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
        SDL_HideWindow(window_);
        return PumpResult::Quit;
      }
      break;
    case SDL_QUIT:
      return PumpResult::Quit;
    default:
      break;
  }
  return PumpResult::Continue;
}

void SdlPlatform::SwapBuffers() {
  if (es3_) FlushGles3Layer();
  if (window_) SDL_GL_SwapWindow(window_);
}

void SdlPlatform::CloseWindow() {
  if (context_ && es3_) StopGles3Layer();
  if (context_) {
    SDL_GL_MakeCurrent(window_, nullptr);
    SDL_GL_DeleteContext(context_);
    context_ = nullptr;
  }
  if (window_) {
    // Destroying a fullscreen window puts the desktop's mode back.
    SDL_DestroyWindow(window_);
    window_ = nullptr;
  }
  if (fullscreen_) {
    SDL_ShowCursor(SDL_ENABLE);
    fullscreen_ = false;
  }
}

// Not SDL_GetTicks: it counts from SDL's own start and reads 0 before it,
// which is when the show takes its random seed.
uint32_t SdlPlatform::TickCount() {
  return MillisecondsSinceBoot();
}
