// The sync probe's player on Windows: plays the soundtrack through the
// show's own music calls and waveOut output, and writes every reading of the
// music clock to standard output as a line (bench/sync/clock_log.h), flushed
// at once so that each arrives as soon as it was read. sync_probe --player
// runs it under wine64, records the sink and does the analysis.
//   sync_player SECONDS MUSIC
#include <cstdio>
#include <cstdlib>

#include "bench/sync/clock_log.h"
#include "platform/win32/win32_platform.h"

int main(int argc, char** argv) {
  const double seconds = argc == 3 ? std::atof(argv[1]) : 0;
  if (seconds <= 0) {
    std::fprintf(stderr, "usage: sync_player SECONDS MUSIC\n");
    return 2;
  }
  Win32Platform platform(GetModuleHandleA(nullptr), SW_HIDE);
  SetPlatform(&platform);
  LogMusicClock(argv[2], static_cast<int32_t>(seconds * 1000), [](const ClockSample& sample) {
    char line[kClockLineBytes];
    FormatClockSample(sample, line);
    std::fputs(line, stdout);
    std::fflush(stdout);
  });
  SetPlatform(nullptr);
  return 0;
}
