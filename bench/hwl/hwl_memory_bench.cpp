// Peak resident memory of the hwl tool, the whole process, encoding a colour
// PNG and decoding the result back to PNG at several sizes. Each run is a
// child process; its peak comes from wait4's resource usage, so nothing of
// this program's own memory is counted.
//   build/bin/hwl_memory_bench [HWL_TOOL] [SIDE...]
// HWL_TOOL defaults to the hwl beside this program, SIDE to 1024 2048 4096.
// Prints a Markdown table: peak MB and bytes per pixel, and the wall time.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/hwl/bench_picture.h"
#include "tools/common/picture.h"

namespace {

namespace fs = std::filesystem;

struct Run {
  bool ok;
  double peakBytes;
  double seconds;
};

// Runs the tool with arguments, its standard error discarded; the peak
// resident size the kernel recorded for it.
Run RunTool(const std::string& tool, const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(tool.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    std::freopen("/dev/null", "w", stderr);
    execv(tool.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (child < 0 || wait4(child, &status, 0, &usage) != child) return {false, 0, 0};
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return {ok, usage.ru_maxrss * 1024.0, seconds};  // ru_maxrss is in kilobytes
}

void PrintRow(const char* step, int side, const Run& run) {
  const double pixels = double(side) * side;
  if (!run.ok) {
    std::printf("| %s | %dx%d | failed | | |\n", step, side, side);
    return;
  }
  std::printf("| %s | %dx%d | %.0f | %.1f | %.2f |\n", step, side, side, run.peakBytes / 1e6,
              run.peakBytes / pixels, run.seconds);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  std::string tool = (fs::path(argv[0]).parent_path() / "hwl").string();
  std::vector<int> sides;
  for (int i = 1; i < argc; ++i) {
    char* end = nullptr;
    const long side = std::strtol(argv[i], &end, 10);
    if (*end == 0 && side > 0)
      sides.push_back(int(side));
    else
      tool = argv[i];
  }
  if (sides.empty()) sides = {1024, 2048, 4096};

  const fs::path work =
      fs::temp_directory_path() / ("hwl_memory_bench_" + std::to_string(getpid()));
  fs::create_directories(work);
  std::printf("| step | picture | peak MB | bytes/pixel | seconds |\n|---|---|---:|---:|---:|\n");
  for (const int side : sides) {
    const std::string png = (work / "in.png").string(), hwl = (work / "out.hwl").string(),
                      back = (work / "back.png").string();
    tools::Picture picture;
    picture.Width = picture.Height = side;
    picture.Channels = 3;
    picture.Samples = hwlbench::MakeSamples(side, side, 3);
    tools::WritePicture(png, picture);
    picture = {};
    PrintRow("encode", side, RunTool(tool, {"encode", png, hwl, "--bits", "7,5,5"}));
    PrintRow("decode", side, RunTool(tool, {"decode", hwl, back}));
  }
  fs::remove_all(work);
  return 0;
}
