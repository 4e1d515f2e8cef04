// quillhaven-capture: the show rendered offscreen at a frame clock into a
// video, numbered pictures or one still. See kCaptureUsage for the options.
//
// The startup sequence is the show's own (LoadShow) with the settings taken
// from the options instead of the dialog; the frame loop is the show's
// RunFrame driven by a FrameClock (tools/capture/offscreen_show.h). The
// loading screen's swaps are not read back: the receiver is installed only
// for the kept frames.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/brdWinAPI.h"
#include "engine/mp3_decode.h"
#include "engine/music.h"
#include "platform/headless/headless_platform.h"
#include "platform/linux/allocator.h"
#include "runtime/show_facts.h"
#include "show/segments.h"
#include "show/tracks.h"
#include "tools/capture/capture_options.h"
#include "tools/capture/expected_size.h"
#include "tools/capture/frame_layout.h"
#include "tools/capture/frame_queue.h"
#include "tools/capture/offscreen_show.h"
#include "tools/capture/pixels.h"
#include "tools/capture/png_output.h"
#include "tools/capture/progress.h"
#include "tools/capture/video_output.h"
#include "tools/common/files.h"
#include "tools/common/mp3_status.h"
#include "tools/common/tool_main.h"

namespace {

constexpr const char* kProgram = "quillhaven-capture";

HeadlessPlatform* openedPlatform = nullptr;  // while the capture's platform lives

// The show's fatal reports become the capture's own failure: status 1, one
// line on standard error, no error.txt, and the unwinding removes what the
// run had begun. The report names only the failed step; when that step was
// opening the offscreen surface, the line says why as well.
[[noreturn]] void ThrowFatalReport(const std::string& line) {
  if (openedPlatform && *openedPlatform->FailureDetail())
    throw tools::ToolError(line + " (offscreen GL: " + openedPlatform->FailureDetail() + ")");
  throw tools::ToolError(line);
}

// Without -y an output that appeared during the run is kept as well.
tools::Existing WhenOutputExists(const CaptureOptions& options) {
  return options.overwrite ? tools::Existing::Replace : tools::Existing::Keep;
}

// Sends each kept frame to the chosen output from a writer thread of its
// own, so that the next frame is drawn meanwhile, and remembers the first
// failure; the capture loop stops at it. Kept frames arrive in order, the
// first of them being frame firstFrame of the plan.
class OutputReceiver final : public FrameReceiver {
 public:
  OutputReceiver(const CaptureOptions& options, VideoOutput* video, int64_t firstFrame)
      : options_(options),
        video_(video),
        firstFrame_(firstFrame),
        composer_(LayOutFrame(options.width, options.height, options.supersample)),
        rgb_(options.output == CaptureOutput::Video
                 ? 0
                 : static_cast<size_t>(options.width) * options.height * kRgbBytes),
        queue_(static_cast<size_t>(options.width) * options.height * kBgrxBytes, kQueuedFrames,
               [this](const uint8_t* bgrx, int64_t index) { Write(bgrx, index); }) {}

  // True once a frame could not be written; the capture loop stops at it.
  bool Failed() const { return queue_.Failed(); }
  // Waits for the frames still queued. False with Error() when one failed.
  bool Finish() { return queue_.Finish(); }
  const std::string& Error() const { return queue_.Error(); }

  // The picture is filtered and placed here, on the drawing thread, so that
  // the queue holds frames of the output's size whatever the drawn one.
  void ReceiveFrame(const uint8_t* bgrx, int, int) override {
    queue_.Push(composer_.Compose(bgrx));
  }

 private:
  // Enough to ride out a slow PNG or a pause of the encoder.
  static constexpr size_t kQueuedFrames = 4;

  // On the queue's thread; throws when the frame cannot be written.
  void Write(const uint8_t* bgrx, int64_t index) {
    if (options_.output == CaptureOutput::Video) {
      if (!video_->WriteFrame(bgrx)) throw tools::ToolError("ffmpeg stopped reading frames");
      return;
    }
    BgrxToRgb(bgrx, rgb_.data(), rgb_.size() / kRgbBytes);
    const std::string path = options_.output == CaptureOutput::Frames
                                 ? FramePngPath(options_.path, firstFrame_ + index)
                                 : options_.path;
    WritePng(path, rgb_.data(), options_.width, options_.height, WhenOutputExists(options_));
  }

  const CaptureOptions& options_;
  VideoOutput* video_;
  const int64_t firstFrame_;
  FrameComposer composer_;    // on the drawing thread
  std::vector<uint8_t> rgb_;  // the PNG's pixels, on the queue's thread
  FrameQueue queue_;          // last: its thread uses the members above
};

namespace fs = std::filesystem;

// Finds out before the long part whether the output can be written at all,
// without creating anything: a failure later on leaves nothing behind.
void CheckOutput(const CaptureOptions& options) {
  const fs::path path = options.path;
  const std::string cannot = "cannot write " + options.path + ": ";
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (options.output == CaptureOutput::Frames) {
    if (fs::exists(status) && !fs::is_directory(status))
      throw tools::ToolError(cannot + "not a folder");
    if (fs::is_directory(status) && !options.overwrite) {
      for (const fs::directory_entry& entry : fs::directory_iterator(path, error)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("frame-") && name.ends_with(".png"))
          throw tools::OutputExists(options.path, "frames");
      }
    }
  } else {
    if (fs::is_directory(status)) throw tools::ToolError(cannot + "Is a directory");
    if (fs::exists(status) && !options.overwrite) throw tools::OutputExists(options.path);
  }
  if (fs::exists(status)) return;
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  if (!fs::is_directory(folder, error))
    throw tools::ToolError(cannot + "No such file or directory");
  if (access(folder.c_str(), W_OK) != 0) throw tools::ToolError(cannot + "Permission denied");
}

// What the pictures of one frame hold in memory, in bytes: the drawn one in
// the GL surface (colour and depth), its read-back and the pack buffers in
// flight; the frame in the queue's slots and on its way to the output.
int64_t PictureBytes(const FrameLayout& layout) {
  constexpr int kDrawnCopies = 6;
  constexpr int kFrameCopies = 7;
  const int64_t drawn = int64_t{layout.DrawnWidth()} * layout.DrawnHeight() * kBgrxBytes;
  const int64_t frame = int64_t{layout.frameWidth} * layout.frameHeight * kBgrxBytes;
  return drawn * kDrawnCopies + frame * kFrameCopies;
}

// ", about N MB (L to M MB)" for the default quality (the one measured), else "".
std::string ExpectedSize(const CaptureOptions& options, const FrameLayout& layout, int32_t fromMs,
                         int32_t toMs) {
  if (std::string_view(options.quality.preset) != kDefaultQuality.preset ||
      options.quality.crfTenths != kDefaultQuality.crfTenths)
    return "";
  return ", " + SizeRangeText(ExpectedVideoBytes(layout, fromMs, toMs));
}

int32_t EndMs(const CaptureOptions& options) {
  return options.toMs < 0 ? kShowEndMs : options.toMs;
}

// The one line said before the work starts: what will be drawn and where it goes.
void PrintPlan(const CaptureOptions& options, const FramePlan& plan) {
  const FrameLayout layout = LayOutFrame(options.width, options.height, options.supersample);
  const char* schedule = options.playRandom ? "random" : "fixed";
  char picture[160];
  std::snprintf(picture, sizeof picture, "%dx%d", options.width, options.height);
  const long long pictureMb = PictureBytes(layout) >> 20;
  const int n = options.supersample;
  if (n > 1) {
    std::snprintf(picture, sizeof picture,
                  "%dx%d (picture %dx%d drawn at %dx%d: %dx the drawing time, %lld MB of pictures)",
                  options.width, options.height, layout.pictureWidth, layout.pictureHeight,
                  layout.DrawnWidth(), layout.DrawnHeight(), n * n, pictureMb);
  } else if (!layout.Direct()) {
    std::snprintf(picture, sizeof picture, "%dx%d (picture %dx%d, %lld MB of pictures)",
                  options.width, options.height, layout.pictureWidth, layout.pictureHeight,
                  pictureMb);
  }
  std::string where = options.path;
  if (options.output == CaptureOutput::Frames) {
    where = FramePngPath(options.path, plan.firstKept) + " to " +
            fs::path(FramePngPath(options.path, plan.lastKept)).filename().string() +
            " (-start_number " + std::to_string(plan.firstKept) + ")";
  }
  if (options.output == CaptureOutput::Video) {
    where = "x264 " + std::string(options.quality.preset) + " CRF " +
            CrfText(options.quality.crfTenths) +
            ExpectedSize(options, layout, options.fromMs, EndMs(options)) + " -> " + options.path;
  }
  if (options.output == CaptureOutput::Still) {
    std::fprintf(stderr, "%s: 1 frame at %d ms, %s, %s schedule, seed %llu -> %s\n", kProgram,
                 options.atMs, picture, schedule, static_cast<unsigned long long>(options.seed),
                 where.c_str());
    return;
  }
  const int32_t endMs = EndMs(options);
  std::fprintf(stderr,
               "%s: %lld frames at %d fps from %d to %d ms, %s, %s schedule, seed %llu -> %s\n",
               kProgram, static_cast<long long>(plan.KeptFrames()), plan.fps, options.fromMs, endMs,
               picture, schedule, static_cast<unsigned long long>(options.seed), where.c_str());
}

// The kind of each frame to draw, for the progress's time left: frames with
// the same background and scene procedures cost alike. Read from the
// schedule the show built while loading.
std::vector<uint16_t> FrameKinds(const FramePlan& plan) {
  std::vector<std::pair<SceneProc, SceneProc>> seen;
  std::vector<uint16_t> kinds;
  kinds.reserve(static_cast<size_t>(plan.DrawnFrames()));
  for (int64_t frame = 0; frame < plan.DrawnFrames(); ++frame) {
    const int32_t ms =
        frame >= plan.firstKept && plan.stillMs >= 0 ? plan.stillMs : FrameTimeMs(frame, plan.fps);
    const std::pair key{BackgroundTrack.At(ms), RenderTrack.At(ms)};
    auto found = std::find(seen.begin(), seen.end(), key);
    if (found == seen.end()) found = seen.insert(seen.end(), key);
    kinds.push_back(static_cast<uint16_t>(found - seen.begin()));
  }
  return kinds;
}

int Capture(const std::vector<std::string>& words) {
  const CaptureOptions options = ParseCaptureOptions(words);
  SetFatalReportHandler(ThrowFatalReport);

  const FramePlan plan = options.output == CaptureOutput::Still
                             ? PlanStill(options.fps, options.atMs)
                             : PlanRange(options.fps, options.fromMs, options.toMs);
  if (plan.KeptFrames() < 1) {
    throw tools::UsageError("no frame at " + std::to_string(options.fps) + " fps falls in [" +
                            std::to_string(options.fromMs) + ", " + std::to_string(options.toMs) +
                            ") ms");
  }

  if (options.output == CaptureOutput::Video && !ProgramOnPath("ffmpeg")) {
    throw tools::ToolError("ffmpeg not found; install the ffmpeg package to write a video");
  }
  CheckOutput(options);

  DecodedAudio soundtrack;
  const Mp3Status decoded = DecodeMp3File(kSoundtrackPath, kMusicMixRate, soundtrack);
  if (decoded != Mp3Status::Ok) {
    throw tools::ToolError(std::string(kSoundtrackPath) + ": " + tools::Mp3StatusText(decoded));
  }
  if (!options.quiet) PrintPlan(options, plan);

  HeadlessPlatform platform(options.gl);
  struct ExplainGuard {
    explicit ExplainGuard(HeadlessPlatform* platform) { openedPlatform = platform; }
    ~ExplainGuard() { openedPlatform = nullptr; }
  } explain(&platform);
  const FrameLayout layout = LayOutFrame(options.width, options.height, options.supersample);
  OffscreenShow show(platform, soundtrack,
                     {layout.DrawnWidth(), layout.DrawnHeight(), options.playRandom, options.seed});
  if (options.output == CaptureOutput::Frames) {
    std::error_code made;
    fs::create_directory(options.path, made);
    if (made) throw tools::ToolError("cannot write " + options.path + ": " + made.message());
  }

  // The video is written beside its name and put in place once complete.
  std::optional<tools::PendingOutput> pendingVideo;
  VideoOutput video;
  std::string error;
  if (options.output == CaptureOutput::Video) {
    pendingVideo.emplace(options.path, WhenOutputExists(options));
    // The soundtrack from the moment of the first kept frame to the end of
    // the last, in exact sample positions of the frame times.
    const int64_t firstSample = plan.firstKept * kMusicMixRate / plan.fps;
    const int64_t endSample = (plan.lastKept + 1) * kMusicMixRate / plan.fps;
    if (!video.Start(pendingVideo->Descriptor(),
                     {options.width, options.height, plan.fps, options.quality}, soundtrack,
                     firstSample, endSample, error)) {
      throw tools::ToolError(error);
    }
  }

  OutputReceiver receiver(options, &video, plan.firstKept);
  // The platform holds the receiver only while it lives, however the loop ends.
  struct ReceiverGuard {
    HeadlessPlatform& platform;
    ~ReceiverGuard() { platform.SetFrameReceiver(nullptr); }
  } receiverGuard{platform};
  Progress progress(plan.DrawnFrames(), StandardErrorStyle(!options.quiet));
  progress.SetFrameKinds(FrameKinds(plan));
  int64_t drawn = 0;
  for (int64_t frame = 0; frame < plan.DrawnFrames(); ++frame) {
    const bool kept = frame >= plan.firstKept;
    platform.SetFrameReceiver(kept ? &receiver : nullptr);
    show.DrawFrame(kept && plan.stillMs >= 0 ? plan.stillMs : FrameTimeMs(frame, plan.fps));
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
      error = finishError + "; " + options.path + " not written";
    }
  }
  if (!ok) throw tools::ToolError(error);
  if (pendingVideo) pendingVideo->Commit();
  return tools::kExitSuccess;
}

}  // namespace

int main(int argc, char** argv) {
  TuneAllocatorForSoftwareGl();
  return tools::RunTool({kProgram, kCaptureUsage}, argc, argv, Capture);
}
