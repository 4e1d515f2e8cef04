// quillhaven-capture: the show rendered offscreen at a frame clock into a
// video, numbered pictures or one still. See CaptureUsage() for the options.
//
// The startup sequence is the show's own (LoadShow) with the settings taken
// from the options instead of the dialog; the frame loop is the show's
// RunFrame driven by a FrameClock (tools/capture/offscreen_show.h). The
// loading screen's swaps are not read back: the receiver is installed only
// for the kept frames.

#include <string>
#include <vector>

#include "engine/brdWinAPI.h"
#include "engine/mp3_decode.h"
#include "engine/music.h"
#include "platform/headless/headless_platform.h"
#include "platform/linux/allocator.h"
#include "runtime/frame_clock.h"
#include "runtime/show_facts.h"
#include "tools/capture/capture_options.h"
#include "tools/capture/capture_output.h"
#include "tools/capture/frame_layout.h"
#include "tools/capture/offscreen_show.h"
#include "tools/capture/output_receiver.h"
#include "tools/capture/plan_line.h"
#include "tools/capture/progress.h"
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

// The platform named by ThrowFatalReport for as long as it lives.
struct ExplainedPlatform {
  explicit ExplainedPlatform(HeadlessPlatform* platform) { openedPlatform = platform; }
  ~ExplainedPlatform() { openedPlatform = nullptr; }
  ExplainedPlatform(const ExplainedPlatform&) = delete;
  ExplainedPlatform& operator=(const ExplainedPlatform&) = delete;
};

FramePlan PlanFrames(const CaptureOptions& options) {
  const FramePlan plan = options.output == CaptureOutput::Still
                             ? PlanStill(options.fps, options.atMs)
                             : PlanRange(options.fps, options.fromMs, options.toMs);
  if (plan.KeptFrames() < 1) {
    throw tools::UsageError("no frame at " + std::to_string(options.fps) + " fps falls in [" +
                            std::to_string(options.fromMs) + ", " + std::to_string(options.toMs) +
                            ") ms");
  }
  return plan;
}

DecodedAudio LoadSoundtrack() {
  DecodedAudio soundtrack;
  const Mp3Status decoded = DecodeMp3File(kSoundtrackPath, kMusicMixRate, soundtrack);
  if (decoded != Mp3Status::Ok) {
    throw tools::ToolError(std::string(kSoundtrackPath) + ": " + tools::Mp3StatusText(decoded));
  }
  return soundtrack;
}

// Draws every frame of the plan. The frames before the range are drawn only
// to reach it (the scenes carry state from frame to frame) and thrown away;
// the kept ones go to the receiver. Stops at the first frame the receiver
// could not write, and waits for the frames still being written: false
// when one failed (receiver.Error()).
bool DrawFrames(HeadlessPlatform& platform, OffscreenShow& show, const FramePlan& plan,
                OutputReceiver& receiver, bool quiet) {
  // The platform holds the receiver only while it lives, however the loop ends.
  struct ReceiverGuard {
    HeadlessPlatform& platform;
    ~ReceiverGuard() { platform.SetFrameReceiver(nullptr); }
  } receiverGuard{platform};
  Progress progress(plan.DrawnFrames(), StandardErrorStyle(!quiet));
  progress.SetFrameKinds(FrameKinds(plan));
  int64_t drawn = 0;
  for (int64_t frame = 0; frame < plan.DrawnFrames(); ++frame) {
    const bool kept = frame >= plan.firstKept;
    platform.SetFrameReceiver(kept ? &receiver : nullptr);
    show.DrawFrame(DrawnFrameMs(plan, frame));
    progress.Update(++drawn, !kept);
    if (receiver.Failed()) break;
  }
  platform.SetFrameReceiver(nullptr);  // the frames still in flight
  const bool written = receiver.Finish();
  progress.Finish();
  return written;
}

int Capture(const std::vector<std::string>& words) {
  const CaptureOptions options = ParseCaptureOptions(words);
  SetFatalReportHandler(ThrowFatalReport);

  const FramePlan plan = PlanFrames(options);
  if (options.output == CaptureOutput::Video && !ProgramOnPath("ffmpeg")) {
    throw tools::ToolError("ffmpeg not found; install the ffmpeg package to write a video");
  }
  CheckCaptureOutput(options);
  const DecodedAudio soundtrack = LoadSoundtrack();
  if (!options.quiet) PrintPlan(kProgram, options, plan);

  HeadlessPlatform platform(options.gl);
  const ExplainedPlatform explained(&platform);
  const FrameLayout layout = LayOutFrame(options.width, options.height, options.supersample);
  OffscreenShow show(platform, soundtrack,
                     {layout.DrawnWidth(), layout.DrawnHeight(), options.playRandom, options.seed});
  CaptureOutputs outputs(options, plan, soundtrack);
  OutputReceiver receiver(options, outputs.Destination(), outputs.Video(), plan.firstKept);
  const bool written = DrawFrames(platform, show, plan, receiver, options.quiet);
  outputs.Finish(written, receiver.Error());
  return tools::kExitSuccess;
}

}  // namespace

int main(int argc, char** argv) {
  TuneAllocatorForSoftwareGl();
  return tools::RunTool({kProgram, CaptureUsage().c_str()}, argc, argv, Capture);
}
