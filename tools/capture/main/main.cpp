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
#include "show/random.h"
#include "show/settings.h"
#include "tools/capture/capture_options.h"
#include "tools/capture/frame_clock.h"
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

// Sends each kept frame to the chosen output and remembers the first failure;
// the capture loop stops at it.
class OutputReceiver final : public FrameReceiver {
 public:
  OutputReceiver(const CaptureOptions& options, VideoOutput* video)
      : options_(options), video_(video) {}

  void SetFrame(int64_t frame) { frame_ = frame; }
  bool Failed() const { return !error_.empty(); }
  const std::string& Error() const { return error_; }

  void ReceiveFrame(const uint8_t* rgb, int width, int height) override {
    if (Failed()) return;
    switch (options_.output) {
      case CaptureOutput::Video:
        if (!video_->WriteFrame(rgb)) error_ = "ffmpeg stopped reading frames";
        break;
      case CaptureOutput::Frames:
        WritePng(FramePngPath(options_.path, frame_), rgb, width, height, error_);
        break;
      case CaptureOutput::Still:
        WritePng(options_.path, rgb, width, height, error_);
        break;
    }
  }

 private:
  const CaptureOptions& options_;
  VideoOutput* video_;
  int64_t frame_ = 0;
  std::string error_;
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
  OutputReceiver receiver(options, &video);
  ProgressBar progress(plan.DrawnFrames(), !options.quiet);
  int64_t drawn = 0;
  for (int64_t frame = 0; frame < plan.DrawnFrames(); ++frame) {
    const bool kept = frame >= plan.firstKept;
    platform.SetFrameReceiver(kept ? &receiver : nullptr);
    receiver.SetFrame(frame);
    clock.SetTimeMs(kept && plan.stillMs >= 0 ? plan.stillMs : FrameTimeMs(frame, plan.fps));
    RunFrame(clock);
    progress.Update(++drawn, !kept);
    if (receiver.Failed()) break;
  }
  platform.SetFrameReceiver(nullptr);
  progress.Finish();

  bool ok = !receiver.Failed();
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
