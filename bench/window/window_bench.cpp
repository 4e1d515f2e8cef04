// Frames per second of an 800 x 600 window drawing 12,800 blended quads in
// immediate mode, the load of a busy scene on Mesa's software rasteriser.
// Each measurement runs in a fresh child process, so that the untuned case
// sees glibc's allocator exactly as a program that never called mallopt.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "engine/gl.h"
#include "platform/linux/allocator.h"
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

struct FrameRate {
  double fps = -3;            // negative: no window or GL
  double faultsPerFrame = 0;  // minor page faults: memory handed back and mapped again
};

long MinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// In the child: opens the window and draws.
FrameRate RunFrames(bool tuned) {
  if (tuned) TuneAllocatorForSoftwareGl();
  SdlPlatform platform;
  SetPlatform(&platform);
  if (platform.OpenWindow({"window bench", kWidth, kHeight, 32, false}) != WindowFailure::None) {
    return {-1, 0};
  }
  if (LoadGlFunctions([&](const char* name) { return platform.GlProcAddress(name); })) {
    return {-2, 0};
  }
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
  const long faultsBefore = MinorFaults();
  const auto start = std::chrono::steady_clock::now();
  for (int frame = 0; frame < kMeasuredFrames; ++frame) {
    platform.PumpMessage();
    DrawFrame(frame);
    platform.SwapBuffers();
  }
  gl.Finish();
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  const long faults = MinorFaults() - faultsBefore;
  platform.CloseWindow();
  return {kMeasuredFrames / elapsed.count(), static_cast<double>(faults) / kMeasuredFrames};
}

void BM_BusyFrame(benchmark::State& state) {
  const bool tuned = state.range(0) != 0;
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("no X display: run under xvfb-run");
    return;
  }
  double fpsSum = 0, faultsSum = 0;
  for (auto _ : state) {
    int channel[2];
    if (pipe(channel) != 0) {
      state.SkipWithError("pipe failed");
      return;
    }
    const pid_t child = fork();
    if (child == 0) {
      close(channel[0]);
      const FrameRate rate = RunFrames(tuned);
      const bool sent = write(channel[1], &rate, sizeof rate) == sizeof rate;
      _exit(sent ? 0 : 1);
    }
    close(channel[1]);
    FrameRate rate;
    const bool received = read(channel[0], &rate, sizeof rate) == sizeof rate;
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!received || rate.fps <= 0) {
      state.SkipWithError("the child could not open a GL window");
      return;
    }
    state.SetIterationTime(1.0 / rate.fps);  // time per frame
    fpsSum += rate.fps;
    faultsSum += rate.faultsPerFrame;
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["fps"] = fpsSum / runs;
  state.counters["faults/frame"] = faultsSum / runs;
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
