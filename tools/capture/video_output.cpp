#include "tools/capture/video_output.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "tools/capture/pixels.h"

extern char** environ;

namespace {

constexpr const char* kFfmpeg = "ffmpeg";
// Descriptors the child gets: video on standard input, audio on 3.
constexpr int kAudioDescriptor = 3;
// Kept clear of 0..kAudioDescriptor so that the dup2 of the child never maps
// a descriptor onto itself (which would keep its close-on-exec flag).
constexpr int kLowestParentDescriptor = 10;

bool WriteAll(int fd, const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  while (size > 0) {
    const ssize_t written = write(fd, bytes, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

// Writes every byte the vectors describe, resuming after a partial write.
// The vectors are used up on the way.
bool WriteAllVectors(int fd, iovec* vectors, size_t count) {
  while (count > 0) {
    const int batch = static_cast<int>(std::min<size_t>(count, IOV_MAX));
    ssize_t written = writev(fd, vectors, batch);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    while (count > 0 && static_cast<size_t>(written) >= vectors->iov_len) {
      written -= static_cast<ssize_t>(vectors->iov_len);
      ++vectors;
      --count;
    }
    if (count > 0) {
      vectors->iov_base = static_cast<uint8_t*>(vectors->iov_base) + written;
      vectors->iov_len -= static_cast<size_t>(written);
    }
  }
  return true;
}

// A pipe whose both ends are close-on-exec and above the child's slots.
bool MakePipe(int& readEnd, int& writeEnd) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return false;
  for (int& end : ends) {
    const int moved = fcntl(end, F_DUPFD_CLOEXEC, kLowestParentDescriptor);
    close(end);
    end = moved;
  }
  if (ends[0] < 0 || ends[1] < 0) {
    if (ends[0] >= 0) close(ends[0]);
    if (ends[1] >= 0) close(ends[1]);
    return false;
  }
  readEnd = ends[0];
  writeEnd = ends[1];
  return true;
}

void CloseIfOpen(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

}  // namespace

bool ProgramOnPath(const char* program) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::string directories = path;
  size_t start = 0;
  while (start <= directories.size()) {
    size_t end = directories.find(':', start);
    if (end == std::string::npos) end = directories.size();
    std::string directory = directories.substr(start, end - start);
    if (directory.empty()) directory = ".";
    const std::string candidate = directory + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

VideoOutput::~VideoOutput() {
  if (pid_ < 0) return;
  std::string ignored;
  Finish(ignored);
}

bool VideoOutput::Start(const std::string& path, int width, int height, int fps,
                        const DecodedAudio& soundtrack, int64_t firstSample, int64_t endSample,
                        std::string& error) {
  width_ = width;
  height_ = height;
  rows_.assign(static_cast<size_t>(height), iovec{});

  // A dead ffmpeg must show as a failed write, not end the process.
  signal(SIGPIPE, SIG_IGN);

  int videoRead = -1, audioRead = -1;
  if (!MakePipe(videoRead, videoPipe_) || !MakePipe(audioRead, audioPipe_)) {
    CloseIfOpen(videoRead);
    CloseIfOpen(videoPipe_);
    error = std::string("cannot create a pipe: ") + std::strerror(errno);
    return false;
  }

  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  const std::string rate = std::to_string(fps);
  const std::string sampleRate = std::to_string(soundtrack.rate);
  const std::string audioInput = "pipe:" + std::to_string(kAudioDescriptor);
  // "file:" keeps a name that starts with "-" or holds a protocol prefix an
  // ordinary file name.
  const std::string target = "file:" + path;
  // x264 "ultrafast" at CRF 18, chosen by measurement on the show's frames:
  // about half the CPU of "veryfast" at CRF 18 (the encoder's CPU is taken
  // from the rasteriser when cores are few) and less loss (luma PSNR 41.7
  // against 39.4 dB from the 4:2:0 source), for files about 2.4 times as
  // large.
  const std::vector<std::string> arguments = {
      kFfmpeg,      "-hide_banner", "-loglevel", "error",  "-nostdin",    "-y",
      "-f",         "rawvideo",     "-pix_fmt",  "bgr0",   "-video_size", size,
      "-framerate", rate,           "-i",        "pipe:0", "-f",          "s16le",
      "-ar",        sampleRate,     "-ac",       "2",      "-i",          audioInput,
      "-map",       "0:v",          "-map",      "1:a",    "-c:v",        "libx264",
      "-preset",    "ultrafast",    "-crf",      "18",     "-pix_fmt",    "yuv420p",
      "-c:a",       "aac",          "-b:a",      "192k",   "-movflags",   "+faststart",
      "-f",         "mp4",          target};
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, videoRead, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, audioRead, kAudioDescriptor);
  const int result = posix_spawnp(&pid_, kFfmpeg, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  CloseIfOpen(videoRead);
  CloseIfOpen(audioRead);
  if (result != 0) {
    pid_ = -1;
    CloseIfOpen(videoPipe_);
    CloseIfOpen(audioPipe_);
    error = result == ENOENT ? std::string("ffmpeg not found; install the ffmpeg package")
                             : std::string("cannot start ffmpeg: ") + std::strerror(result);
    return false;
  }
  audioThread_ =
      std::thread(&VideoOutput::FeedAudio, this, std::cref(soundtrack), firstSample, endSample);
  return true;
}

void VideoOutput::FeedAudio(const DecodedAudio& soundtrack, int64_t firstSample,
                            int64_t endSample) {
  const int64_t length = soundtrack.frames;
  int64_t position = firstSample;
  static const int16_t silence[2 * 4096] = {};
  while (position < endSample) {
    const int16_t* source;
    int64_t count;
    if (length > 0) {
      const int64_t wrapped = position % length;
      source = soundtrack.samples.data() + 2 * wrapped;
      count = std::min(endSample - position, length - wrapped);
    } else {
      source = silence;
      count = std::min<int64_t>(endSample - position, 4096);
    }
    if (!WriteAll(audioPipe_, source, static_cast<size_t>(count) * 2 * sizeof(int16_t))) {
      audioFailed_ = true;
      break;
    }
    position += count;
  }
  CloseIfOpen(audioPipe_);
}

bool VideoOutput::WriteFrame(const uint8_t* bgrxBottomUp) {
  if (videoFailed_ || videoPipe_ < 0) return false;
  // Turned upright on the way: the rows are gathered top first.
  const size_t row = static_cast<size_t>(width_) * kBgrxBytes;
  for (int y = 0; y < height_; ++y) {
    rows_[y].iov_base = const_cast<uint8_t*>(bgrxBottomUp + row * (height_ - 1 - y));
    rows_[y].iov_len = row;
  }
  if (!WriteAllVectors(videoPipe_, rows_.data(), rows_.size())) videoFailed_ = true;
  return !videoFailed_;
}

bool VideoOutput::Finish(std::string& error) {
  if (pid_ < 0) {
    error = "ffmpeg was not started";
    return false;
  }
  CloseIfOpen(videoPipe_);
  if (audioThread_.joinable()) audioThread_.join();
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && !videoFailed_ && !audioFailed_) {
    return true;
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
    error = "ffmpeg failed with exit status " + std::to_string(WEXITSTATUS(status));
  } else if (WIFSIGNALED(status)) {
    error = std::string("ffmpeg was killed by signal ") + strsignal(WTERMSIG(status));
  } else {
    error = "ffmpeg stopped reading before the last frame";
  }
  return false;
}
