// quillhaven-capture: the show rendered offscreen at a frame clock into a
// video, numbered pictures or one still. See kCaptureUsage for the options.
//
// The startup sequence is the show's own (LoadShow) with the settings taken
// from the options instead of the dialog; the frame loop is the show's
// RunFrame driven by a FrameClock. The loading screen's swaps are not read
// back: the receiver is installed only for the kept frames.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/mp3_decode.h"
#include "platform/headless/headless_platform.h"
#include "platform/linux/allocator.h"
#include "runtime/frame_loop.h"
#include "runtime/production.h"
#include "runtime/random.h"
#include "runtime/settings.h"
#include "tools/capture/capture_options.h"
#include "tools/capture/frame_clock.h"
#include "tools/capture/frame_queue.h"
#include "tools/capture/pixels.h"
#include "tools/capture/png_output.h"
#include "tools/capture/progress.h"
#include "tools/capture/video_output.h"

namespace {

constexpr const char* kProgram = "quillhaven-capture";
constexpr const char* kSoundtrack = "data/raredaz.mp3";
constexpr int kSampleRate = 44100;  // the show's mixing rate

// Exit statuses: 1 for a failed capture, as for every fatal error of the
// show; 2 for a command line that was not understood.
constexpr int kFailed = 1;
constexpr int kBadUsage = 2;

HeadlessPlatform* openedPlatform = nullptr;

// The show's fatal-error report names only the failed step; when that step
// was opening the offscreen surface, say why as well.
void ExplainOffscreenFailure() {
  if (openedPlatform && *openedPlatform->FailureDetail()) {
    std::fprintf(stderr, "%s: offscreen GL: %s\n", kProgram, openedPlatform->FailureDetail());
  }
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
  return kFailed;
}

const char* Mp3StatusText(Mp3Status status) {
  switch (status) {
    case Mp3Status::Ok:
      return "ok";
    case Mp3Status::NotFound:
      return "file not found";
    case Mp3Status::Unreadable:
      return "could not be read";
    case Mp3Status::NotMp3:
      return "not an MP3 file";
    case Mp3Status::OutOfMemory:
      return "not enough memory to decode";
  }
  return "unknown failure";
}

// Sends each kept frame to the chosen output from a writer thread of its
// own, so that the next frame is drawn meanwhile. Kept frames arrive in
// order, the first of them being frame firstFrame of the plan.
class OutputReceiver final : public FrameReceiver {
 public:
  OutputReceiver(const CaptureOptions& options, VideoOutput* video, int64_t firstFrame)
      : options_(options),
        video_(video),
        firstFrame_(firstFrame),
        rgb_(options.output == CaptureOutput::Video
                 ? 0
                 : static_cast<size_t>(options.width) * options.height * kRgbBytes),
        queue_(static_cast<size_t>(options.width) * options.height * kBgrxBytes, kQueuedFrames,
               [this](const uint8_t* bgrx, int64_t index) { return Write(bgrx, index); }) {}

  // True once a frame could not be written; the capture loop stops at it.
  bool Failed() const { return queue_.Failed(); }
  // Waits for the frames still queued. False with Error() when one failed.
  bool Finish() { return queue_.Finish(); }
  const std::string& Error() const { return error_; }

  void ReceiveFrame(const uint8_t* bgrx, int, int) override { queue_.Push(bgrx); }

 private:
  // Enough to ride out a slow PNG or a pause of the encoder.
  static constexpr size_t kQueuedFrames = 4;

  // On the queue's thread.
  bool Write(const uint8_t* bgrx, int64_t index) {
    if (options_.output == CaptureOutput::Video) {
      if (video_->WriteFrame(bgrx)) return true;
      error_ = "ffmpeg stopped reading frames";
      return false;
    }
    BgrxToRgb(bgrx, rgb_.data(), rgb_.size() / kRgbBytes);
    const std::string path = options_.output == CaptureOutput::Frames
                                 ? FramePngPath(options_.path, firstFrame_ + index)
                                 : options_.path;
    return WritePng(path, rgb_.data(), options_.width, options_.height, error_);
  }

  const CaptureOptions& options_;
  VideoOutput* video_;
  const int64_t firstFrame_;
  std::string error_;         // written by the queue's thread, read after Finish
  std::vector<uint8_t> rgb_;  // the PNG's pixels, on the queue's thread
  FrameQueue queue_;          // last: its thread uses the members above
};

// Finds out before the long part whether the output can be written at all.
bool CheckOutput(const CaptureOptions& options, std::string& error) {
  if (options.output == CaptureOutput::Frames) {
    if (mkdir(options.path.c_str(), 0777) == 0 || errno == EEXIST) {
      struct stat info;
      if (stat(options.path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return true;
      error = options.path + ": not a folder";
      return false;
    }
    error = options.path + ": " + std::strerror(errno);
    return false;
  }
  std::FILE* file = std::fopen(options.path.c_str(), "ab");
  if (!file) {
    error = options.path + ": " + std::strerror(errno);
    return false;
  }
  std::fclose(file);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  TuneAllocatorForSoftwareGl();

  CaptureOptions options;
  const std::string problem =
      ParseCaptureOptions(std::vector<std::string>(argv + 1, argv + argc), options);
  if (!problem.empty()) {
    std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", kProgram, problem.c_str(), kProgram);
    return kBadUsage;
  }
  if (options.help) {
    std::fputs(kCaptureUsage, stdout);
    return 0;
  }

  const FramePlan plan = options.output == CaptureOutput::Still
                             ? PlanStill(options.fps, options.atMs)
                             : PlanRange(options.fps, options.fromMs, options.toMs);
  if (plan.KeptFrames() < 1) {
    std::fprintf(stderr, "%s: no frame at %d fps falls in [%d, %d) ms\nTry '%s --help'.\n",
                 kProgram, options.fps, options.fromMs, options.toMs, kProgram);
    return kBadUsage;
  }

  if (options.output == CaptureOutput::Video && !ProgramOnPath("ffmpeg")) {
    return Fail("ffmpeg not found; install the ffmpeg package to write a video");
  }
  std::string error;
  if (!CheckOutput(options, error)) return Fail("cannot write " + error);

  DecodedAudio soundtrack;
  const Mp3Status decoded = DecodeMp3File(kSoundtrack, kSampleRate, soundtrack);
  if (decoded != Mp3Status::Ok) {
    return Fail(std::string(kSoundtrack) + ": " + Mp3StatusText(decoded));
  }

  HeadlessPlatform platform;
  // Only while the platform lives: the handler runs after main returns too.
  struct ExplainGuard {
    explicit ExplainGuard(HeadlessPlatform* platform) { openedPlatform = platform; }
    ~ExplainGuard() { openedPlatform = nullptr; }
  } explain(&platform);
  std::atexit(ExplainOffscreenFailure);
  SetPlatform(&platform);
  SeedRandom(options.seed);
  ProductionSettings = kDefaultSettings;
  ProductionSettings.ScreenWidth = options.width;
  ProductionSettings.ScreenHeight = options.height;
  ProductionSettings.Fullscreen = false;
  ProductionSettings.PlayRandom = options.playRandom;
  LoadShow();

  VideoOutput video;
  if (options.output == CaptureOutput::Video) {
    // The soundtrack from the moment of the first kept frame to the end of
    // the last, in exact sample positions of the frame times.
    const int64_t firstSample = plan.firstKept * kSampleRate / plan.fps;
    const int64_t endSample = (plan.lastKept + 1) * kSampleRate / plan.fps;
    if (!video.Start(options.path, options.width, options.height, plan.fps, soundtrack, firstSample,
                     endSample, error)) {
      UnloadShow();
      return Fail(error);
    }
  }

  FrameClock clock(soundtrack);
  OutputReceiver receiver(options, &video, plan.firstKept);
  Progress progress(plan.DrawnFrames(), !options.quiet);
  int64_t drawn = 0;
  for (int64_t frame = 0; frame < plan.DrawnFrames(); ++frame) {
    const bool kept = frame >= plan.firstKept;
    platform.SetFrameReceiver(kept ? &receiver : nullptr);
    clock.SetTimeMs(kept && plan.stillMs >= 0 ? plan.stillMs : FrameTimeMs(frame, plan.fps));
    RunFrame(clock);
    progress.Update(++drawn, !kept);
    if (receiver.Failed()) break;
  }
  platform.SetFrameReceiver(nullptr);  // the frames still in flight
  bool ok = receiver.Finish();
  progress.Finish();

  if (!ok) error = receiver.Error();
  if (options.output == CaptureOutput::Video) {
    // ffmpeg's own failure says more than the broken pipe that showed it.
    std::string finishError;
    if (!video.Finish(finishError)) {
      ok = false;
      error = finishError;
    }
    if (!ok) std::remove(options.path.c_str());
  }
  UnloadShow();
  if (!ok) return Fail(error);
  return 0;
}
