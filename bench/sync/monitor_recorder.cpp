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
  if (reader_.joinable()) reader_.join();
}

void MonitorRecorder::Read(int fd) {
  constexpr int kFrameBytes = 4;
  std::vector<uint8_t> bytes;
  bytes.reserve(static_cast<size_t>(rate_) * kFrameBytes * 120);
  uint8_t chunk[4096];
  for (;;) {
    const ssize_t got = read(fd, chunk, sizeof chunk);
    const int64_t now = MonotonicNs();
    if (got <= 0) break;
    bytes.insert(bytes.end(), chunk, chunk + got);
    const int64_t frames = static_cast<int64_t>(bytes.size()) / kFrameBytes;
    firstFrameNs_ = std::min(firstFrameNs_, now - frames * 1000000000 / rate_);
    frames_.store(frames, std::memory_order_release);
  }
  close(fd);
  samples_.resize(bytes.size() / sizeof(int16_t));
  std::memcpy(samples_.data(), bytes.data(), samples_.size() * sizeof(int16_t));
}
