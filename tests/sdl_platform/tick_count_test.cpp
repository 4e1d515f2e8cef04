// The SDL backend's tick count seeds the show's random generator before SDL
// has started. It must be the system's uptime in milliseconds there, so that
// two starts of the show a moment apart draw different random schedules.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

namespace {

// The system's uptime in milliseconds, as /proc/uptime gives it: truncated
// to hundredths of a second.
uint64_t UptimeMs() {
  std::ifstream uptime("/proc/uptime");
  std::string seconds;
  uptime >> seconds;
  const size_t point = seconds.find('.');
  EXPECT_NE(point, std::string::npos) << seconds;
  return std::stoull(seconds.substr(0, point)) * 1000 + std::stoull(seconds.substr(point + 1)) * 10;
}

struct Start {
  uint64_t before, after;  // uptime around the run, after + 10 covers truncation
  uint32_t ticks;
};

// Runs the probe, a fresh process that reads the tick count the way the show
// does at its start.
Start StartProbe() {
  Start start{UptimeMs(), 0, 0};
  std::FILE* probe = popen(TICK_PROBE, "r");
  EXPECT_NE(probe, nullptr);
  if (probe) {
    EXPECT_EQ(std::fscanf(probe, "%u", &start.ticks), 1);
    EXPECT_EQ(pclose(probe), 0);
  }
  start.after = UptimeMs() + 10;
  return start;
}

TEST(SdlTickCount, EachStartReadsMillisecondsSinceTheSystemStarted) {
  const Start first = StartProbe();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const Start second = StartProbe();

  for (const Start& start : {first, second}) {
    // The count wraps at 2^32 milliseconds, as the Windows one does.
    const uint32_t sinceBefore = start.ticks - static_cast<uint32_t>(start.before);
    EXPECT_LE(sinceBefore, start.after - start.before)
        << "tick count " << start.ticks << ", uptime " << start.before << ".." << start.after;
  }
  const uint32_t apart = second.ticks - first.ticks;
  EXPECT_GE(apart, 50u) << first.ticks << " then " << second.ticks;
}

}  // namespace
