/*
 * Starts external programs with posix_spawn in a fresh per-run folder, sends their standard output
 * and error to files there, then waits for them and reads those files back into a RunResult before
 * removing the folder. The Run* functions are StartProgram followed by WaitProgram, so a caller
 * that starts a program itself must call WaitProgram once to get the status and clean up. On top
 * of this sit helpers that have ffmpeg and ffprobe decode a video's sound, one frame or its stream
 * facts, a libpng reader for RGB pictures, and measures for comparing pictures.
 */
#include "tests/capture/capture_harness.h"

#include <fcntl.h>
#include <png.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

// The process environment, copied below and filtered for the child.
extern char** environ;

namespace {

// A file that cannot be opened gives an empty string, because nothing is streamed into the text.
std::string ReadWhole(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace

// Whatever the folder held is removed first, so every call returns an empty folder, and two
// callers that pass the same name share and wipe the same folder.
std::string WorkFolder(const std::string& name) {
  const std::filesystem::path folder =
      std::filesystem::path(QUILLHAVEN_BINARY_DIR) / "tests" / "capture-work" / name;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder.string();
}

Started StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                     const std::string& path, const std::string& workingFolder) {
  // The process number plus this counter keeps each run's folder apart, both within one test
  // process and between test processes running at once.
  static int runs = 0;
  Started started;
  started.folder = WorkFolder("run-" + std::to_string(getpid()) + "-" + std::to_string(runs++));
  const std::string outPath = started.folder + "/stdout", errPath = started.folder + "/stderr";

  // The child gets the caller's environment minus the display variables, and minus the caller's
  // PATH when a replacement is given.
  std::vector<std::string> environment;
  for (char** entry = environ; *entry; ++entry) {
    const std::string variable = *entry;
    if (variable.starts_with("DISPLAY=") || variable.starts_with("WAYLAND_DISPLAY=")) continue;
    if (!path.empty() && variable.starts_with("PATH=")) continue;
    environment.push_back(variable);
  }
  if (!path.empty()) environment.push_back("PATH=" + path);
  std::vector<char*> envp;
  // These pointers refer into the strings of environment, which stay alive until the spawn below
  // has used them.
  for (std::string& variable : environment) envp.push_back(variable.data());
  envp.push_back(nullptr);

  std::vector<std::string> all = {program};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : all) argv.push_back(argument.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard input comes from /dev/null, so a child that reads input gets end of file instead of
  // waiting.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (!workingFolder.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
  }
  // Searched on the caller's PATH: the child's PATH may be made empty on purpose.
  pid_t pid = -1;
  // If the spawn fails, started.pid stays -1, so WaitProgram skips waiting and reports status -1.
  if (posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
    started.pid = pid;
  }
  posix_spawn_file_actions_destroy(&actions);
  return started;
}

RunResult WaitProgram(const Started& started) {
  RunResult result;
  if (started.pid > 0) {
    int status = 0;
    waitpid(started.pid, &status, 0);
    // A child that exits normally gives its exit code; one killed by a signal gives 128 plus the
    // signal, e.g. SIGTERM (15) gives 143.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  result.output = ReadWhole(started.folder + "/stdout");
  result.errors = ReadWhole(started.folder + "/stderr");
  // The folder is removed after its files are read, so the same Started cannot be waited for
  // twice.
  std::filesystem::remove_all(started.folder);
  return result;
}

RunResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                     const std::string& path, const std::string& workingFolder) {
  return WaitProgram(StartProgram(program, arguments, path, workingFolder));
}

Started StartCapture(const std::vector<std::string>& arguments, const std::string& folder) {
  return StartProgram(QUILLHAVEN_CAPTURE, arguments, "", folder);
}

RunResult RunCapture(const std::vector<std::string>& arguments, const std::string& path,
                     const std::string& folder) {
  return RunProgram(QUILLHAVEN_CAPTURE, arguments, path, folder);
}

std::vector<int16_t> VideoSound(const std::string& video) {
  const std::string folder = WorkFolder("sound-" + std::to_string(getpid()));
  const std::string raw = folder + "/sound.raw";
  // Asks ffmpeg for raw signed 16-bit little-endian stereo at 44100 Hz; its status is not checked,
  // so a failed decode gives an empty vector.
  RunProgram("ffmpeg", {"-v", "error", "-nostdin", "-i", video, "-vn", "-f", "s16le", "-ac", "2",
                        "-ar", "44100", "-y", raw});
  const std::string bytes = ReadWhole(raw);
  std::filesystem::remove_all(folder);
  // An odd trailing byte is dropped by the division; the bytes are copied as they are, so on a
  // little-endian host they read as s16le values.
  std::vector<int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

bool ReadPng(const std::string& path, Picture& picture) {
  png_image image;
  // The simplified libpng API needs a zeroed png_image with its version set before begin_read.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  // Asking for RGB makes libpng convert grey, palette or alpha images to three bytes per pixel,
  // which PNG_IMAGE_SIZE then counts, e.g. 640x480 gives 921600 bytes.
  image.format = PNG_FORMAT_RGB;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.rgb.assign(PNG_IMAGE_SIZE(image), 0);
  const bool ok = png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return ok;
}

bool VideoFrame(const std::string& video, double seconds, int width, int height, Picture& picture) {
  const std::string folder = WorkFolder("frame-" + std::to_string(getpid()));
  const std::string raw = folder + "/frame.rgb";
  char time[32];
  // Milliseconds precision, e.g. 21.0 becomes "21.000".
  std::snprintf(time, sizeof time, "%.3f", seconds);
  const RunResult run =
      RunProgram("ffmpeg", {"-v", "error", "-nostdin", "-ss", time, "-i", video, "-frames:v", "1",
                            "-f", "rawvideo", "-pix_fmt", "rgb24", "-y", raw});
  const std::string bytes = ReadWhole(raw);
  std::filesystem::remove_all(folder);
  // A frame of any other size is refused, e.g. 640x480 needs exactly 640*480*3 = 921600 bytes.
  if (run.status != 0 || bytes.size() != static_cast<size_t>(width) * height * 3) return false;
  picture.width = width;
  picture.height = height;
  picture.rgb.assign(bytes.begin(), bytes.end());
  return true;
}

std::map<std::string, std::string> Probe(const std::string& video, const std::string& stream) {
  // -count_frames makes ffprobe decode the stream so that nb_read_frames is filled in.
  std::vector<std::string> arguments = {"-v", "error", "-count_frames"};
  if (stream.empty()) {
    arguments.insert(arguments.end(), {"-show_entries", "format=duration,format_name"});
  } else {
    arguments.insert(arguments.end(),
                     {"-select_streams", stream, "-show_entries",
                      "stream=codec_name,width,height,duration,nb_read_frames,r_frame_rate,"
                      "sample_rate,channels"});
  }
  // noprint_wrappers gives bare key=value lines; below, a line without '=' is skipped and a
  // repeated key keeps its last value.
  arguments.insert(arguments.end(), {"-of", "default=noprint_wrappers=1", video});
  const RunResult run = RunProgram("ffprobe", arguments);
  std::map<std::string, std::string> values;
  std::istringstream lines(run.output);
  for (std::string line; std::getline(lines, line);) {
    const size_t equals = line.find('=');
    if (equals != std::string::npos) values[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return values;
}

uint64_t Fnv1a(const std::vector<uint8_t>& bytes) {
  // The 64-bit FNV-1a offset basis and prime.
  uint64_t hash = 0xcbf29ce484222325ULL;
  for (uint8_t byte : bytes) hash = (hash ^ byte) * 0x100000001b3ULL;
  return hash;
}

double MeanDifference(const Picture& a, const Picture& b) {
  // -1 marks pictures of different byte counts or empty ones; width and height are not compared.
  if (a.rgb.size() != b.rgb.size() || a.rgb.empty()) return -1;
  double sum = 0;
  // The bytes are promoted to int, so the difference can be negative before abs.
  for (size_t i = 0; i < a.rgb.size(); ++i) sum += std::abs(a.rgb[i] - b.rgb[i]);
  return sum / a.rgb.size();
}

double GreySpread(const Picture& picture) {
  const size_t pixels = picture.rgb.size() / 3;
  if (pixels == 0) return 0;
  double sum = 0, squares = 0;
  for (size_t i = 0; i < pixels; ++i) {
    const double grey =
        (picture.rgb[3 * i] + picture.rgb[3 * i + 1] + picture.rgb[3 * i + 2]) / 3.0;
    sum += grey;
    squares += grey * grey;
  }
  const double mean = sum / pixels;
  // Variance as the mean of squares minus the squared mean, clamped at 0 against rounding; e.g.
  // half the pixels 0 and half 255 give mean 127.5, mean square 32512.5, variance 16256.25 and
  // spread 127.5.
  return std::sqrt(std::max(0.0, squares / pixels - mean * mean));
}
