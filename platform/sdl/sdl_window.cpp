// [SECTION] SDL2 window, display mode and GL context
//
// The window steps map onto SDL as follows (the core turns each failure into
// its report):
//   starting the video subsystem      -> WindowFailure::RegisterClass
//   finding and setting an exact mode -> WindowFailure::DisplayMode
//   creating the window               -> WindowFailure::CreateWindow
//   opening libGL, creating the context and making it current
//                                      -> WindowFailure::InitGl
// GL and GLU entry points are looked up in libGL.so.1 and libGLU.so.1
// (GlLibraries): SDL_GL_GetProcAddress answers non-null even for names that do
// not exist, so it cannot tell the loader that an entry point is missing.
#include "platform/sdl/sdl_platform.h"

namespace {

// Channel sizes that make up the requested colour bits; no alpha, stencil or
// accumulation bits.
void RequestPixelFormat(int bits) {
  const bool trueColor = bits > 16;
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, trueColor ? 8 : 5);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, trueColor ? 8 : 6);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, trueColor ? 8 : 5);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 1);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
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
  fullscreen_ = request.fullscreen;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return WindowFailure::RegisterClass;

  SDL_DisplayMode mode{};
  if (request.fullscreen && !FindExactMode(request.width, request.height, mode)) {
    return WindowFailure::DisplayMode;
  }

  RequestPixelFormat(request.bits);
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

  if (!gl_.Open()) return WindowFailure::InitGl;

  context_ = SDL_GL_CreateContext(window_);
  if (!context_ || SDL_GL_MakeCurrent(window_, context_) != 0) return WindowFailure::InitGl;
  // No frame limiter anywhere: ask for no vertical sync, and run with
  // whatever the driver keeps if it refuses.
  SDL_GL_SetSwapInterval(0);
  return WindowFailure::None;
}

void* SdlPlatform::GlProcAddress(const char* name) {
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
  if (window_) SDL_GL_SwapWindow(window_);
}

void SdlPlatform::CloseWindow() {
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

uint32_t SdlPlatform::TickCount() {
  return SDL_GetTicks();
}
