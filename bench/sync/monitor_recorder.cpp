/*
 * Spawns parec with its standard output on a pipe. A reader thread appends the raw stereo bytes
 * and notes, for each read, which frames arrived and when. Stop terminates parec, which ends the
 * pipe and the thread, and then fits the lower edge of the arrivals twice: once by each chunk's
 * first frame and once by its last. PlayedNs, PacePpm and UncertaintyMs only read those fits.
 */
#include "bench/sync/monitor_recorder.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "bench/sync/clock_log.h"

extern char** environ;

MonitorRecorder::MonitorRecorder(const std::string& source, int rate) : rate_(rate) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  // The child must not hold the read end, and the parent closes the write end after spawning, so
  // the reader sees end of file once parec exits.
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  const std::string device = "--device=" + source;
  const std::string rateArg = "--rate=" + std::to_string(rate);
  // A short fragment: each chunk arrives soon after the sink played it.
  const char* argv[] = {"parec",        "--raw",         "--format=s16le",
                        "--channels=2", rateArg.c_str(), "--latency-msec=2",
                        device.c_str(), nullptr};
  if (posix_spawnp(&pid_, "parec", &actions, nullptr, const_cast<char* const*>(argv), environ) !=
      0) {
    pid_ = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[1]);
  // If the spawn failed, pid_ is -1, so Started is false and no reader thread exists.
  if (pid_ <= 0) {
    close(pipeFds[0]);
    return;
  }
  reader_ = std::thread([this, fd = pipeFds[0]] { Read(fd); });
}

MonitorRecorder::~MonitorRecorder() {
  Stop();
}

void MonitorRecorder::Stop() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  // With no reader thread there are no arrivals, so Stop returns here and both fits stay flat at
  // zero.
  if (!reader_.joinable()) return;
  reader_.join();
  fit_ = FitLowerEdge(false);
  fitByLastFrame_ = FitLowerEdge(true);
}

int64_t MonitorRecorder::PlayedNs(int64_t frame) const {
  // The fitted excess plus the frame's nominal time: at 44100 Hz, frame 44100 adds 1e9 ns.
  return static_cast<int64_t>(fit_.At(static_cast<double>(frame)) + frame * 1e9 / rate_);
}

double MonitorRecorder::PacePpm() const {
  // A slope of -0.01 ns per frame at 44100 Hz loses 441 ns each second, which gives +0.441 ppm.
  return -fit_.slope * rate_ / 1e3;  // positive: faster than the clock
}

double MonitorRecorder::UncertaintyMs() const {
  return (fit_.atZero - fitByLastFrame_.atZero) / 1e6;
}

// The arrivals against their frames: (arrival - nominal time of the frame).
EdgeLine MonitorRecorder::FitLowerEdge(bool byLastFrame) const {
  std::vector<EdgePoint> points;
  points.reserve(arrivals_.size());
  for (const Arrival& a : arrivals_) {
    const int64_t frame = byLastFrame ? a.firstFrame + a.frames : a.firstFrame;
    points.push_back({static_cast<double>(frame), a.ns - frame * 1e9 / rate_});
  }
  return ::FitLowerEdge(points, rate_);  // a second of frames a span
}

void MonitorRecorder::Read(int fd) {
  constexpr int kFrameBytes = 4;
  std::vector<uint8_t> bytes;
  bytes.reserve(static_cast<size_t>(rate_) * kFrameBytes * 120);
  arrivals_.reserve(200000);
  uint8_t chunk[4096];
  for (;;) {
    const ssize_t got = read(fd, chunk, sizeof chunk);
    const int64_t now = MonotonicNs();
    if (got <= 0) break;
    const int64_t before = static_cast<int64_t>(bytes.size()) / kFrameBytes;
    bytes.insert(bytes.end(), chunk, chunk + got);
    const int64_t frames = static_cast<int64_t>(bytes.size()) / kFrameBytes;
    // A read that completes no whole frame records no arrival. Its bytes count toward the next
    // chunk.
    if (frames > before) arrivals_.push_back({before, frames - before, now});
    frames_.store(frames, std::memory_order_release);
  }
  close(fd);
  // samples_ is filled only after parec closes the pipe, so Samples is empty until Stop has joined
  // the thread.
  samples_.resize(bytes.size() / sizeof(int16_t));
  std::memcpy(samples_.data(), bytes.data(), samples_.size() * sizeof(int16_t));
}
