// The sync probe: how far the music clock is from what is heard.
//
// Plays the soundtrack through the show's own music calls and sound output,
// records the sound server's monitor of the sink with parec, and logs
// MusicTime (and spectrum bin 5) against the monotonic clock about every
// millisecond, as a frame loop would read them. The kick onsets found in the
// recording give the moments each kick was heard; the same onsets found in
// the decoded file give their music time. For every kick:
//   offset = MusicTime at the moment the kick was heard - the kick's music time
// (positive: the clock is ahead of the sound, so the picture is early), and
// the lag from hearing the kick to spectrum bin 5 crossing the beat level.
// --each prints every kick's offset as well.
//
// With --player the soundtrack is played and the clock read by another
// program instead (the Windows player under Wine: sync_player.cpp), which is
// given SECONDS and FILE after its own words and hands its readings back over
// a pipe (bench/sync/player_log.h); the analysis is the same.
//
// Needs a running sound server whose default sink is paced in real time, e.g.
// a null sink: bench/sync/run-sync-probe starts one and runs this.
//   sync_probe [--seconds S] [--music FILE] [--monitor SOURCE] [--each]
//              [--player PROGRAM [WORDS...]]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench/sync/clock_log.h"
#include "bench/sync/kick_onsets.h"
#include "bench/sync/monitor_recorder.h"
#include "bench/sync/player_log.h"
#include "engine/mp3_decode.h"
#include "platform/sdl/sdl_platform.h"

namespace {

constexpr int kRate = 44100;
// The soundtrack's beat grid: a kick on beat n sits at this time, from the
// first beat that has one.
constexpr double kFirstBeatMs = 88, kBeatMs = 60000.0 / 142;
// The beat levels the scenes use on bin 5: fire above, re-arm below.
constexpr float kBeatOn = 0.95f, kBeatOff = 0.5f;

struct Options {
  double seconds = 40;
  std::string music = "data/raredaz.mp3";
  std::string monitor = "@DEFAULT_MONITOR@";
  bool each = false;                // print every kick's offset
  std::vector<std::string> player;  // empty: play in this process
};

bool Parse(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--each") {
      options.each = true;
      continue;
    }
    if (i + 1 >= argc) return false;
    if (arg == "--player") {
      options.player.assign(argv + i + 1, argv + argc);
      break;
    }
    if (arg == "--seconds") {
      options.seconds = std::atof(argv[++i]);
    } else if (arg == "--music") {
      options.music = argv[++i];
    } else if (arg == "--monitor") {
      options.monitor = argv[++i];
    } else {
      return false;
    }
  }
  return options.seconds > 0;
}

struct Summary {
  size_t count = 0;
  double median = 0, mean = 0, deviation = 0, worst = 0;
};

Summary Summarise(std::vector<double> values) {
  Summary summary;
  summary.count = values.size();
  if (values.empty()) return summary;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  summary.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  for (double v : values) summary.mean += v / n;
  for (double v : values) summary.deviation += (v - summary.mean) * (v - summary.mean) / n;
  summary.deviation = std::sqrt(summary.deviation);
  for (double v : values) {
    if (std::abs(v) > std::abs(summary.worst)) summary.worst = v;
  }
  return summary;
}

void Print(const char* what, const Summary& s) {
  std::printf(
      "%-34s kicks %3zu  median %+7.2f ms  std dev %6.2f ms  mean %+7.2f ms  worst %+7.2f ms\n",
      what, s.count, s.median, s.deviation, s.mean, s.worst);
}

// The kicks of the decoded file that sit on the beat grid (frames).
std::vector<int64_t> GridKicks(const DecodedAudio& audio, double untilMs) {
  std::vector<int64_t> kicks;
  for (int64_t frame : KickOnsets(audio.samples.data(), audio.frames, kRate)) {
    const double ms = frame * 1000.0 / kRate;
    const double beat = std::round((ms - kFirstBeatMs) / kBeatMs);
    if (ms < untilMs && std::abs(ms - (kFirstBeatMs + beat * kBeatMs)) < 10) kicks.push_back(frame);
  }
  return kicks;
}

// MusicTime at moment ns, interpolated between the two log entries around it.
double ReportedMsAt(const std::vector<ClockSample>& log, int64_t ns) {
  auto after = std::lower_bound(log.begin(), log.end(), ns,
                                [](const ClockSample& s, int64_t t) { return s.ns < t; });
  if (after == log.begin()) return after->ms;
  if (after == log.end()) return log.back().ms;
  const ClockSample& before = *(after - 1);
  const double part =
      static_cast<double>(ns - before.ns) / static_cast<double>(after->ns - before.ns);
  return before.ms + part * (after->ms - before.ms);
}

// When bin 5 first crossed the beat level after re-arming, within window ns
// from ns; -1 if it did not.
int64_t BeatAfter(const std::vector<ClockSample>& log, int64_t ns, int64_t window) {
  auto it = std::lower_bound(log.begin(), log.end(), ns - window,
                             [](const ClockSample& s, int64_t t) { return s.ns < t; });
  bool armed = false;
  for (; it != log.end() && it->ns < ns + window; ++it) {
    if (it->bin5 < kBeatOff) armed = true;
    if (armed && it->bin5 > kBeatOn) return it->ns;
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!Parse(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: sync_probe [--seconds S] [--music FILE] [--monitor SOURCE] [--each]"
                 " [--player PROGRAM [WORDS...]]\n");
    return 2;
  }
  DecodedAudio audio;
  if (DecodeMp3File(options.music.c_str(), kRate, audio) != Mp3Status::Ok) {
    std::fprintf(stderr, "sync_probe: cannot decode %s\n", options.music.c_str());
    return 1;
  }
  const double playMs = options.seconds * 1000;
  const std::vector<int64_t> sourceKicks = GridKicks(audio, playMs - 500);

  MonitorRecorder recorder(options.monitor, kRate);
  const int64_t waitUntil = MonotonicNs() + 5000000000;
  while (recorder.Started() && recorder.FramesSoFar() < kRate / 10 && MonotonicNs() < waitUntil) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (recorder.FramesSoFar() == 0) {
    std::fprintf(stderr, "sync_probe: parec recorded nothing from %s\n", options.monitor.c_str());
    return 1;
  }

  std::vector<ClockSample> log;
  if (options.player.empty()) {
    SdlPlatform platform;
    SetPlatform(&platform);
    log.reserve(static_cast<size_t>(options.seconds * 4000));
    LogMusicClock(options.music.c_str(), static_cast<int32_t>(playMs),
                  [&log](const ClockSample& sample) { log.push_back(sample); });
    SetPlatform(nullptr);
  } else {
    std::vector<std::string> command = options.player;
    command.push_back(std::to_string(options.seconds));
    command.push_back(options.music);
    log = RunPlayer(command);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  recorder.Stop();

  if (log.empty()) {
    std::fprintf(stderr, "sync_probe: no clock readings\n");
    return 1;
  }
  const std::vector<int16_t>& recording = recorder.Samples();
  const std::vector<int64_t> heardKicks =
      KickOnsets(recording.data(), static_cast<int64_t>(recording.size() / 2), kRate);
  if (sourceKicks.empty() || heardKicks.empty()) {
    std::fprintf(stderr, "sync_probe: no kicks found (file %zu, recording %zu)\n",
                 sourceKicks.size(), heardKicks.size());
    return 1;
  }
  // Where the stream's frame 0 lies in the recording: the first kick heard is
  // the file's first kick. A starved output plays the rest later: each kick
  // is looked for from where the one before was heard, up to a beat later.
  int64_t shift = heardKicks.front() - sourceKicks.front();
  std::vector<double> offsets, beatLags;
  size_t unmatched = 0, gaps = 0;
  const int64_t slack = kRate / 500;  // 2 ms
  for (int64_t kick : sourceKicks) {
    auto heard = std::lower_bound(heardKicks.begin(), heardKicks.end(), kick + shift - slack);
    if (heard == heardKicks.end() || *heard > kick + shift + kRate * 3 / 10) {
      ++unmatched;
      continue;
    }
    if (*heard > kick + shift + slack) ++gaps;
    shift = *heard - kick;
    const int64_t heardNs = recorder.PlayedNs(*heard);
    offsets.push_back(ReportedMsAt(log, heardNs) - kick * 1000.0 / kRate);
    if (options.each)
      std::printf("kick at %8.1f ms: %+7.2f ms\n", kick * 1000.0 / kRate, offsets.back());
    const int64_t beat = BeatAfter(log, heardNs, 100000000);
    if (beat >= 0) beatLags.push_back((beat - heardNs) / 1e6);
  }
  std::printf(
      "%.1f s played, %zu clock reads; %zu kicks in the file, %zu not found, %zu heard late"
      " after a gap in the sound;\nsink pace %+.0f ppm against the clock, heard times known to"
      " %.2f ms\n",
      log.back().ms / 1000.0, log.size(), sourceKicks.size(), unmatched, gaps, recorder.PacePpm(),
      recorder.UncertaintyMs());
  Print("MusicTime - heard (+ = early)", Summarise(offsets));
  Print("bin 5 beat - heard (+ = late)", Summarise(beatLags));
  return 0;
}
