/*
 * Samples the music clock in a polling loop and converts each sample to a text line and back, so a
 * player in another process can hand its readings over a pipe. LogMusicClock starts playback
 * before its loop and closes the music only after it, and record sees the samples in the order
 * read.
 */
#include "bench/sync/clock_log.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <thread>

#include "engine/music.h"
#include "engine/spectrum.h"

int64_t MonotonicNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void LogMusicClock(const char* music, int32_t untilMs,
                   const std::function<void(const ClockSample&)>& record) {
  float spectrum[kSpectrumBins];
  MusicOpen(music, true);
  MusicEnableSpectrum();
  MusicPlay();
  // For example, an untilMs of 40000 puts the deadline 45e9 ns ahead, which ends the loop even if
  // MusicTime stalls.
  const int64_t deadline = MonotonicNs() + (untilMs + 5000) * int64_t{1000000};
  for (;;) {
    const int64_t now = MonotonicNs();
    const int32_t ms = MusicTime();
    MusicGetSpectrum(spectrum);
    record({now, ms, spectrum[5]});
    if (ms >= untilMs || now > deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  MusicClose();
}

void FormatClockSample(const ClockSample& sample, char* line) {
  std::snprintf(line, kClockLineBytes, "%" PRId64 " %" PRId32 " %.6f\n", sample.ns, sample.ms,
                static_cast<double>(sample.bin5));
}

bool ParseClockSample(const char* line, ClockSample& sample) {
  return std::sscanf(line, "%" SCNd64 " %" SCNd32 " %f", &sample.ns, &sample.ms, &sample.bin5) == 3;
}
