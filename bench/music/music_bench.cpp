// The music calls run once per frame: their cost should sit near their
// floors. The jitter runs show how steadily the position follows the
// monotonic clock (the offset's spread, after taking out any steady drift).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "engine/music.h"
#include "engine/spectrum.h"
#include "platform/fake/fake_platform.h"
#include "platform/sdl/sdl_platform.h"
#include "tests/music/mp3_fixtures.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::string& TrackFile() {
  static const std::string file = mp3_fixtures::ToneMp3(
      std::filesystem::temp_directory_path() / "quillhaven_music_bench", {215, 15.0});
  return file;
}

// Plays the track on the silent output for the life of the object.
struct SilentMusic {
  FakePlatform platform;
  SilentMusic() {
    SetPlatform(&platform);
    MusicOpen(TrackFile().c_str(), false);
    MusicEnableSpectrum();
    MusicPlay();
  }
  ~SilentMusic() { MusicClose(); }
};

void BM_MusicTime(benchmark::State& state) {
  SilentMusic music;
  for (auto _ : state) benchmark::DoNotOptimize(MusicTime());
}
BENCHMARK(BM_MusicTime);

void BM_SteadyClockNow(benchmark::State& state) {  // floor of MusicTime
  for (auto _ : state) benchmark::DoNotOptimize(Clock::now());
}
BENCHMARK(BM_SteadyClockNow);

void BM_MusicGetSpectrum(benchmark::State& state) {
  SilentMusic music;
  float spectrum[512];
  for (auto _ : state) {
    MusicGetSpectrum(spectrum);
    benchmark::DoNotOptimize(spectrum);
  }
}
BENCHMARK(BM_MusicGetSpectrum);

void BM_SpectrumAnalyserAlone(benchmark::State& state) {  // floor of MusicGetSpectrum
  SpectrumAnalyser analyser;
  std::vector<float> mono(kSpectrumWindow);
  for (int n = 0; n < kSpectrumWindow; ++n) mono[n] = std::sin(n * 0.03f);
  float spectrum[kSpectrumBins];
  for (auto _ : state) {
    analyser.AnalyseMono(mono.data(), spectrum);
    benchmark::DoNotOptimize(spectrum);
  }
}
BENCHMARK(BM_SpectrumAnalyserAlone);

// Samples (music ms - clock ms) every millisecond for 10 s. Reports the
// spread of the offset, the drift (% of real time, fitted by least squares)
// and the spread of what remains around that line.
void MeasureJitter(benchmark::State& state) {
  std::vector<double> t, offset;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    for (;;) {
      const double elapsed =
          std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      if (elapsed >= 10000) break;
      const int32_t ms = MusicTime();
      t.push_back(elapsed);
      offset.push_back(ms - elapsed);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  const double n = static_cast<double>(t.size());
  double mt = 0, mo = 0;
  for (size_t i = 0; i < t.size(); ++i) mt += t[i] / n, mo += offset[i] / n;
  double stt = 0, sto = 0, soo = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    stt += (t[i] - mt) * (t[i] - mt);
    sto += (t[i] - mt) * (offset[i] - mo);
    soo += (offset[i] - mo) * (offset[i] - mo);
  }
  const double slope = sto / stt;
  double residual = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    const double r = offset[i] - mo - slope * (t[i] - mt);
    residual += r * r;
  }
  state.counters["samples"] = n;
  state.counters["offset_sd_ms"] = std::sqrt(soo / n);
  state.counters["drift_pct"] = slope * 100;
  state.counters["residual_sd_ms"] = std::sqrt(residual / n);
}

void BM_ClockJitterSilent(benchmark::State& state) {
  SilentMusic music;
  MeasureJitter(state);
}
BENCHMARK(BM_ClockJitterSilent)->Iterations(1)->Unit(benchmark::kSecond);

void BM_ClockJitterSdlDummyDevice(benchmark::State& state) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  SdlPlatform platform;
  SetPlatform(&platform);
  MusicOpen(TrackFile().c_str(), true);
  MusicEnableSpectrum();
  MusicPlay();
  MeasureJitter(state);
  MusicClose();
}
BENCHMARK(BM_ClockJitterSdlDummyDevice)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
