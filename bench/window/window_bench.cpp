// Frames per second of an 800 x 600 window drawing 12,800 blended quads in
// immediate mode, the load of a busy scene on Mesa's software rasteriser.
// Each measurement runs in a fresh child process, so that the untuned case
// sees glibc's allocator exactly as a program that never called mallopt.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "engine/gl.h"
#include "platform/sdl/sdl_memory.h"
#include "platform/sdl/sdl_platform.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kColumns = 160;  // 160 x 80 = 12,800 quads covering the window
constexpr int kRows = 80;
constexpr int kWarmupFrames = 10;
constexpr int kMeasuredFrames = 120;

void DrawFrame(int frame) {
  gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  gl.Begin(GL_QUADS);
  const float w = 2.0f / kColumns, h = 2.0f / kRows;
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      const float x = -1 + column * w, y = -1 + row * h;
      gl.Color4f(static_cast<float>((column + frame) % kColumns) / kColumns,
                 static_cast<float>(row) / kRows, 0.5f, 0.7f);
      gl.Vertex3f(x, y, 0);
      gl.Vertex3f(x + w * 1.5f, y, 0);  // overlapping neighbours: real blending work
      gl.Vertex3f(x + w * 1.5f, y + h * 1.5f, 0);
      gl.Vertex3f(x, y + h * 1.5f, 0);
    }
  }
  gl.End();
}

// In the child: opens the window, draws, returns frames per second or a
// negative value when the window or GL could not be had.
double RunFrames(bool tuned) {
  if (tuned) TuneAllocatorForSoftwareGl();
  SdlPlatform platform;
  SetPlatform(&platform);
  if (platform.OpenWindow({"window bench", kWidth, kHeight, 32, false}) != WindowFailure::None) {
    return -1;
  }
  if (LoadGlFunctions([&](const char* name) { return platform.GlProcAddress(name); })) return -2;
  gl.Viewport(0, 0, kWidth, kHeight);
  gl.MatrixMode(GL_PROJECTION);
  gl.LoadIdentity();
  gl.MatrixMode(GL_MODELVIEW);
  gl.LoadIdentity();
  gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  gl.Enable(GL_BLEND);
  gl.Disable(GL_DEPTH_TEST);
  for (int frame = 0; frame < kWarmupFrames; ++frame) {
    DrawFrame(frame);
    platform.SwapBuffers();
  }
  gl.Finish();
  const auto start = std::chrono::steady_clock::now();
  for (int frame = 0; frame < kMeasuredFrames; ++frame) {
    platform.PumpMessage();
    DrawFrame(frame);
    platform.SwapBuffers();
  }
  gl.Finish();
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  platform.CloseWindow();
  return kMeasuredFrames / elapsed.count();
}

void BM_BusyFrame(benchmark::State& state) {
  const bool tuned = state.range(0) != 0;
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("no X display: run under xvfb-run");
    return;
  }
  double fpsSum = 0;
  for (auto _ : state) {
    int channel[2];
    if (pipe(channel) != 0) {
      state.SkipWithError("pipe failed");
      return;
    }
    const pid_t child = fork();
    if (child == 0) {
      close(channel[0]);
      const double fps = RunFrames(tuned);
      const bool sent = write(channel[1], &fps, sizeof fps) == sizeof fps;
      _exit(sent ? 0 : 1);
    }
    close(channel[1]);
    double fps = -3;
    const bool received = read(channel[0], &fps, sizeof fps) == sizeof fps;
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!received || fps <= 0) {
      state.SkipWithError("the child could not open a GL window");
      return;
    }
    state.SetIterationTime(1.0 / fps);  // time per frame
    fpsSum += fps;
  }
  state.counters["fps"] = fpsSum / static_cast<double>(state.iterations());
}

BENCHMARK(BM_BusyFrame)
    ->ArgName("mallopt")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
