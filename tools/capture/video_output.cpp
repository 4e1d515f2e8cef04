#include "tools/capture/video_output.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <system_error>

#include "tools/capture/mp4_check.h"
#include "tools/capture/pixels.h"
#include "tools/common/interruption.h"
#include "tools/common/write_all.h"

extern char** environ;

namespace {

constexpr const char* kFfmpeg = "ffmpeg";
// Descriptors the child gets: video on standard input, audio on 3, the
// output file on 4.
constexpr int kAudioDescriptor = 3;
constexpr int kOutputDescriptor = 4;
// The soundtrack goes out in pieces of this many frames (a quarter of a
// second), so that an abandoned run stops feeding it soon.
constexpr int64_t kAudioChunkFrames = 11025;
// More of ffmpeg's messages than this are not passed on.
constexpr size_t kMaxMessageBytes = 16384;
// Kept clear of 0..kAudioDescriptor so that the dup2 of the child never maps
// a descriptor onto itself (which would keep its close-on-exec flag).
constexpr int kLowestParentDescriptor = 10;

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

// fd moved above the child's slots, close-on-exec; -1 on failure.
int MoveAboveChildSlots(int fd) {
  if (fd < 0) return -1;
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, kLowestParentDescriptor);
  close(fd);
  return moved;
}

// A pipe whose both ends are close-on-exec and above the child's slots.
bool MakePipe(int& readEnd, int& writeEnd) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return false;
  for (int& end : ends) end = MoveAboveChildSlots(end);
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

// ffmpeg's command line: raw frames on standard input, the soundtrack's
// samples on kAudioDescriptor, the MP4 into kOutputDescriptor.
std::vector<std::string> FfmpegArguments(const VideoFormat& format, int sampleRate) {
  const std::string size = std::to_string(format.width) + "x" + std::to_string(format.height);
  const std::string rate = std::to_string(format.fps);
  const std::string crf = CrfText(format.quality.crfTenths);
  const std::string audioInput = "pipe:" + std::to_string(kAudioDescriptor);
  // Our own empty file, reached through its descriptor: "-y" only lets
  // ffmpeg open what already exists.
  const std::string target = "file:/dev/fd/" + std::to_string(kOutputDescriptor);
  // The soundtrack is encoded, not copied: a cut starts and ends on the
  // sample of its frames, which a copied MP3 stream cannot (it is cut in
  // frames of 1152 samples and starts late by its decoder delay); AAC at
  // 192 kbit/s is at least as good as the 192 kbit/s MP3 it comes from.
  const char* preset = format.quality.preset;
  const bool part = !format.partLabel.empty();
  const bool copied = !format.copiedVideoList.empty();
  std::vector<std::string> arguments = {kFfmpeg, "-hide_banner", "-loglevel",
                                        "error", "-nostdin",     "-y"};
  const auto add = [&arguments](std::initializer_list<std::string> words) {
    arguments.insert(arguments.end(), words);
  };
  if (copied) {
    add({"-f", "concat", "-safe", "0", "-i", "file:" + format.copiedVideoList});
  } else {
    add({"-f", "rawvideo", "-pix_fmt", "bgr0", "-video_size", size, "-framerate", rate, "-i",
         "pipe:0"});
  }
  if (!part) add({"-f", "s16le", "-ar", std::to_string(sampleRate), "-ac", "2", "-i", audioInput});
  add({"-map", "0:v"});
  if (copied) {
    add({"-c:v", "copy", "-map_metadata", "-1"});
  } else {
    add({"-c:v", "libx264", "-preset", preset, "-crf", crf, "-pix_fmt", "yuv420p"});
  }
  if (part) {
    add({"-metadata", "comment=" + format.partLabel});
  } else {
    add({"-map", "1:a", "-c:a", "aac", "-b:a", "192k"});
  }
  add({"-movflags", "+faststart", "-f", "mp4", target});
  return arguments;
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
  Abandon();
}

bool VideoOutput::Start(int output, const VideoFormat& format, const DecodedAudio& soundtrack,
                        int64_t firstSample, int64_t endSample, std::string& error) {
  width_ = format.width;
  height_ = format.height;
  rows_.assign(static_cast<size_t>(height_), iovec{});
  videoFailed_ = false;
  audioFailed_ = false;
  stopAudio_ = false;

  // A dead ffmpeg must show as a failed write, not end the process.
  tools::IgnoreBrokenPipes();

  int videoRead = -1, audioRead = -1;
  if (!OpenChannels(output, videoRead, audioRead)) {
    error = std::string("cannot prepare ffmpeg's input and output: ") + std::strerror(errno);
    CloseIfOpen(videoRead);
    Abandon();
    return false;
  }
  const int spawned = Spawn(FfmpegArguments(format, soundtrack.rate), videoRead, audioRead);
  CloseIfOpen(videoRead);
  CloseIfOpen(audioRead);
  if (spawned != 0) {
    Abandon();
    error = spawned == ENOENT ? std::string("ffmpeg not found; install the ffmpeg package")
                              : std::string("cannot start ffmpeg: ") + std::strerror(spawned);
    return false;
  }
  try {
    audioThread_ =
        std::thread(&VideoOutput::FeedAudio, this, std::cref(soundtrack), firstSample, endSample);
  } catch (const std::system_error& failure) {
    Abandon();
    error = std::string("cannot start the soundtrack's thread: ") + failure.what();
    return false;
  }
  return true;
}

bool VideoOutput::OpenChannels(int output, int& videoRead, int& audioRead) {
  // Opened anew for reading (the check of the finished file); ffmpeg opens
  // its own writable one through it.
  const std::string reopened = "/dev/fd/" + std::to_string(output);
  output_ = MoveAboveChildSlots(open(reopened.c_str(), O_RDONLY | O_CLOEXEC));
  messages_ = MoveAboveChildSlots(memfd_create("ffmpeg-messages", MFD_CLOEXEC));
  return output_ >= 0 && messages_ >= 0 && MakePipe(videoRead, videoPipe_) &&
         MakePipe(audioRead, audioPipe_);
}

int VideoOutput::Spawn(const std::vector<std::string>& arguments, int videoRead, int audioRead) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, videoRead, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, messages_, STDERR_FILENO);
  posix_spawn_file_actions_adddup2(&actions, audioRead, kAudioDescriptor);
  posix_spawn_file_actions_adddup2(&actions, output_, kOutputDescriptor);
  // From the moment ffmpeg exists a signal that stops the tool must find its
  // number: the signals wait while it is started and noted. ffmpeg itself
  // starts with none blocked.
  signalHook_.emplace(StopOnSignal, this);
  sigset_t stopSignals, before, none;
  sigemptyset(&stopSignals);
  for (int stop : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stopSignals, stop);
  sigemptyset(&none);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  pthread_sigmask(SIG_BLOCK, &stopSignals, &before);
  pid_t pid = -1;
  const int result = posix_spawnp(&pid, kFfmpeg, &actions, &attributes, argv.data(), environ);
  if (result == 0) pid_ = pid;
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return result;
}

void VideoOutput::FeedAudio(const DecodedAudio& soundtrack, int64_t firstSample,
                            int64_t endSample) {
  // The show plays its soundtrack once: past its end the video hears silence.
  const int64_t length = soundtrack.frames;
  int64_t position = firstSample;
  static const int16_t silence[2 * kAudioChunkFrames] = {};
  while (position < endSample && !stopAudio_) {
    const int16_t* source = silence;
    int64_t count = std::min(endSample - position, kAudioChunkFrames);
    if (position < length) {
      source = soundtrack.samples.data() + 2 * position;
      count = std::min(count, length - position);
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(source);
    if (!tools::WriteAll(audioPipe_, {bytes, static_cast<size_t>(count) * 2 * sizeof(int16_t)})) {
      audioFailed_ = true;
      break;
    }
    position += count;
  }
  // ffmpeg sees the end of the soundtrack now, not when the run is over.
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

int VideoOutput::Stop() {
  CloseIfOpen(videoPipe_);
  if (audioThread_.joinable()) audioThread_.join();
  CloseIfOpen(audioPipe_);  // still open when the feeder never ran
  int status = 0;
  if (pid_ >= 0) {
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
  }
  signalHook_.reset();
  return status;
}

std::string VideoOutput::RelayMessages() {
  std::string text(kMaxMessageBytes, '\0');
  const ssize_t got = messages_ >= 0 ? pread(messages_, text.data(), text.size(), 0) : 0;
  text.resize(got > 0 ? static_cast<size_t>(got) : 0);
  CloseIfOpen(messages_);
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
  return text;
}

bool VideoOutput::Finish(std::string& error) {
  if (pid_ < 0) {
    error = "ffmpeg was not started";
    return false;
  }
  const int status = Stop();
  const std::string messages = RelayMessages();
  const bool exited = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  const std::string damage = exited && messages.empty() ? Mp4Problem(output_) : "";
  CloseIfOpen(output_);
  if (exited && messages.empty() && damage.empty() && !videoFailed_ && !audioFailed_) return true;
  if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
    error = "ffmpeg failed with exit status " + std::to_string(WEXITSTATUS(status));
  } else if (WIFSIGNALED(status)) {
    error = std::string("ffmpeg was killed by signal ") + strsignal(WTERMSIG(status));
  } else if (!messages.empty()) {
    error = "ffmpeg reported an error (above) though it exited with status 0";
  } else if (!damage.empty()) {
    error = "the file ffmpeg wrote " + damage;
  } else {
    error = "ffmpeg stopped reading before the last frame";
  }
  return false;
}

void VideoOutput::StopOnSignal(void* output) {
  const pid_t pid = static_cast<VideoOutput*>(output)->pid_;
  if (pid < 0) return;
  kill(pid, SIGKILL);
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

void VideoOutput::Abandon() {
  stopAudio_ = true;
  if (pid_ >= 0) kill(pid_, SIGKILL);
  Stop();
  CloseIfOpen(messages_);
  CloseIfOpen(output_);
}
