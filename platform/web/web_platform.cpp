/*
 * Brings up the canvas and its WebGL 2 context. OpenWindow sizes the canvas, creates the context
 * and makes it current, then starts the ES 3.0 layer with the browser's procedure lookup.
 * SwapBuffers flushes the layer and, once after each ReadNextFrame, reads the frame into pixels_.
 * CloseWindow stops the layer before it destroys the context. context_ is the shared state: while
 * it is zero, SwapBuffers and CloseWindow make no GL calls.
 */
#include "platform/web/web_platform.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <string>

#include "engine/gl.h"
#include "platform/gles3/gles3_gl.h"

namespace {

// clang-format off
EM_JS(void, PageSetCanvasSize, (int width, int height), {
  Module.page.setCanvasSize(width, height);
});
EM_JS(void, PageCloseCanvas, (), {
  Module.page.closeCanvas();
});
EM_JS(int, PageTakeQuit, (), {
  return Module.page.takeQuit() ? 1 : 0;
});
EM_JS(void, PageReportGlFailure, (const char* detail), {
  console.error("WebGL 2: " + UTF8ToString(detail));
});
// clang-format on

constexpr const char* kCanvas = "#canvas";

}  // namespace

WindowFailure WebPlatform::OpenWindow(const WindowRequest& request) {
  width_ = request.width;
  height_ = request.height;
  PageSetCanvasSize(width_, height_);
  EmscriptenWebGLContextAttributes attributes;
  emscripten_webgl_init_context_attributes(&attributes);
  attributes.majorVersion = 2;
  attributes.minorVersion = 0;
  // With alpha: copies of the screen into RGBA textures need it in the
  // framebuffer (ES 3.0 copies no component the source lacks). The layer
  // keeps it at 1, so the canvas stays opaque. No antialiasing: the native
  // window has none.
  attributes.alpha = true;
  attributes.depth = true;
  attributes.stencil = false;
  attributes.antialias = false;
  attributes.preserveDrawingBuffer = false;
  const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context =
      emscripten_webgl_create_context(kCanvas, &attributes);
  // Creation returns a positive handle, or zero or a negative code on failure; on failure the
  // detail goes to the console and context_ stays zero.
  if (context <= 0) {
    PageReportGlFailure("the browser gives no WebGL 2 context");
    return WindowFailure::InitGl;
  }
  context_ = static_cast<int>(context);
  // Starting the layer issues GL calls, so the context has to be current first.
  emscripten_webgl_make_context_current(context);
  std::string error;
  if (!StartGles3Layer([](const char* name) { return emscripten_webgl_get_proc_address(name); },
                       width_, height_, error)) {
    PageReportGlFailure(error.c_str());
    return WindowFailure::InitGl;
  }
  return WindowFailure::None;
}

void* WebPlatform::GlProcAddress(const char* name) {
  return Gles3ProcAddress(name);
}

PumpResult WebPlatform::PumpMessage() {
  return PageTakeQuit() ? PumpResult::Quit : PumpResult::Continue;
}

void WebPlatform::SwapBuffers() {
  if (!context_) return;
  FlushGles3Layer();
  // The read-back comes after the layer's flush, so it holds the frame just drawn; at 800x600 that
  // is 1,920,000 bytes.
  if (!readNextFrame_) return;
  readNextFrame_ = false;
  pixels_.resize(static_cast<size_t>(width_) * height_ * 4);
  gl.ReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, pixels_.data());
}

void WebPlatform::CloseWindow() {
  PageCloseCanvas();
  if (!context_) return;
  if (Gles3LayerStarted()) StopGles3Layer();
  emscripten_webgl_make_context_current(0);
  emscripten_webgl_destroy_context(context_);
  context_ = 0;
}

uint32_t WebPlatform::TickCount() {
  // emscripten_get_now gives milliseconds; the narrowing wraps the count modulo 2^32, as a tick
  // count does.
  return static_cast<uint32_t>(static_cast<uint64_t>(emscripten_get_now()));
}
