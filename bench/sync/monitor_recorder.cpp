#include "bench/sync/monitor_recorder.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

extern char** environ;

int64_t MonotonicNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

MonitorRecorder::MonitorRecorder(const std::string& source, int rate) : rate_(rate) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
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
  if (!reader_.joinable()) return;
  reader_.join();
  fit_ = FitLowerEdge(false);
  fitByLastFrame_ = FitLowerEdge(true);
}

int64_t MonitorRecorder::PlayedNs(int64_t frame) const {
  return static_cast<int64_t>(fit_.atZeroNs + frame * (1e9 / rate_ + fit_.nsPerFrame));
}

double MonitorRecorder::PacePpm() const {
  return -fit_.nsPerFrame * rate_ / 1e3;  // positive: faster than the clock
}

double MonitorRecorder::UncertaintyMs() const {
  return (fit_.atZeroNs - fitByLastFrame_.atZeroNs) / 1e6;
}

// The lowest (arrival - nominal time of the frame) of every second of the
// recording, fitted by least squares.
MonitorRecorder::Line MonitorRecorder::FitLowerEdge(bool byLastFrame) const {
  std::vector<std::pair<double, double>> points;  // frame, lowest lead in ns
  for (size_t i = 0; i < arrivals_.size();) {
    const int64_t second = arrivals_[i].firstFrame / rate_;
    double lowest = 1e300, at = 0;
    for (; i < arrivals_.size() && arrivals_[i].firstFrame / rate_ == second; ++i) {
      const Arrival& a = arrivals_[i];
      const int64_t frame = byLastFrame ? a.firstFrame + a.frames : a.firstFrame;
      const double lead = a.ns - frame * 1e9 / rate_;
      if (lead < lowest) lowest = lead, at = static_cast<double>(frame);
    }
    points.emplace_back(at, lowest);
  }
  Line line;
  if (points.empty()) return line;
  double meanX = 0, meanY = 0;
  for (const auto& [x, y] : points) meanX += x / points.size(), meanY += y / points.size();
  double sxy = 0, sxx = 0;
  for (const auto& [x, y] : points)
    sxy += (x - meanX) * (y - meanY), sxx += (x - meanX) * (x - meanX);
  line.nsPerFrame = sxx > 0 ? sxy / sxx : 0;
  line.atZeroNs = meanY - line.nsPerFrame * meanX;
  return line;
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
    if (frames > before) arrivals_.push_back({before, frames - before, now});
    frames_.store(frames, std::memory_order_release);
  }
  close(fd);
  samples_.resize(bytes.size() / sizeof(int16_t));
  std::memcpy(samples_.data(), bytes.data(), samples_.size() * sizeof(int16_t));
}
