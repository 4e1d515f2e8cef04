/*
 * Runs a player as a child process with its standard output on a pipe and collects each line it
 * writes, along with that line's arrival time on this process's clock. It then moves the player's
 * timestamps onto our clock by adding the lower-edge fit of (arrival - player ns) against player
 * ns to every reading.
 */
#include "bench/sync/player_log.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "bench/sync/lower_edge.h"

extern char** environ;

namespace {

struct Arrival {
  ClockSample sample;  // ns: the player's clock
  int64_t arrivedNs;   // ours
};

std::vector<Arrival> ReadLines(int fd) {
  std::vector<Arrival> arrivals;
  arrivals.reserve(200000);
  std::string pending;
  char chunk[4096];
  for (;;) {
    const ssize_t got = read(fd, chunk, sizeof chunk);
    const int64_t now = MonotonicNs();
    if (got <= 0) break;
    pending.append(chunk, static_cast<size_t>(got));
    size_t start = 0;
    // Every complete line is parsed, and all lines from one read share that read's arrival time.
    // Lines that fail to parse are dropped. The tail after the last newline stays in pending for
    // the next read.
    for (size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
      ClockSample sample;
      if (ParseClockSample(pending.substr(start, end - start).c_str(), sample)) {
        arrivals.push_back({sample, now});
      }
    }
    pending.erase(0, start);
  }
  return arrivals;
}

}  // namespace

std::vector<ClockSample> RunPlayer(const std::vector<std::string>& command) {
  int pipeFds[2];
  if (command.empty() || pipe(pipeFds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  std::vector<char*> argv;
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const bool started =
      posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0 && pid > 0;
  posix_spawn_file_actions_destroy(&actions);
  // Closing our write end is what lets ReadLines see end of file when the player exits.
  close(pipeFds[1]);
  std::vector<Arrival> arrivals;
  if (started) {
    arrivals = ReadLines(pipeFds[0]);
    waitpid(pid, nullptr, 0);
  }
  close(pipeFds[0]);

  std::vector<EdgePoint> points;
  points.reserve(arrivals.size());
  for (const Arrival& a : arrivals) {
    points.push_back(
        {static_cast<double>(a.sample.ns), static_cast<double>(a.arrivedNs - a.sample.ns)});
  }
  // When nothing arrived, the fit is flat at zero and the returned log is empty.
  const EdgeLine ours = FitLowerEdge(points, 1e9);  // a second a span
  std::vector<ClockSample> log;
  log.reserve(arrivals.size());
  for (const Arrival& a : arrivals) {
    ClockSample sample = a.sample;
    // For example, a reading at player ns 2e9, where the edge lies at 3e6 ns, becomes 2.003e9 ns.
    sample.ns += static_cast<int64_t>(ours.At(static_cast<double>(sample.ns)));
    log.push_back(sample);
  }
  return log;
}
