// The music clock as a frame loop sees it: MusicTime and spectrum bin 5 read
// against the monotonic clock about every millisecond while the soundtrack
// plays through the installed platform's sound output. Platform-neutral: the
// Linux probe logs in its own process, the Windows player (under Wine) logs
// in its own and hands each reading over as a line of text.
#pragma once

#include <cstdint>
#include <functional>

struct ClockSample {
  int64_t ns;  // monotonic clock of the process that read it
  int32_t ms;  // MusicTime
  float bin5;  // spectrum bin 5: the kick's body
};

// std::chrono::steady_clock in nanoseconds.
int64_t MonotonicNs();

// Plays music from its start through the installed platform's sound output,
// and calls record for every reading until MusicTime reaches untilMs or the
// clock is 5 s past the time that should take. Closes the music after.
void LogMusicClock(const char* music, int32_t untilMs,
                   const std::function<void(const ClockSample&)>& record);

// One reading as a line ("ns ms bin5\n", at most kClockLineBytes with its
// terminating zero) and back. Parse is false for anything else.
inline constexpr int kClockLineBytes = 64;
void FormatClockSample(const ClockSample& sample, char* line);
bool ParseClockSample(const char* line, ClockSample& sample);
