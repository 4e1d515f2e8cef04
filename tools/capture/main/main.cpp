// quillhaven-capture: the show rendered offscreen at a frame clock into a
// video, numbered pictures or one still. See CaptureUsage() for the options.
//
// The startup sequence is the show's own (LoadShow) with the settings taken
// from the options instead of the dialog; the frame loop is the show's
// RunFrame driven by a FrameClock (tools/capture/offscreen_show.h). The
// loading screen's swaps are not read back: the receiver is installed only
// for the kept frames.

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/brdWinAPI.h"
#include "engine/mp3_decode.h"
#include "engine/music.h"
#include "platform/headless/headless_platform.h"
#include "platform/linux/allocator.h"
#include "runtime/frame_clock.h"
#include "runtime/frame_layout.h"
#include "runtime/show_facts.h"
#include "tools/capture/capture_options.h"
#include "tools/capture/capture_output.h"
#include "tools/capture/join.h"
#include "tools/capture/offscreen_show.h"
#include "tools/capture/output_receiver.h"
#include "tools/capture/parts.h"
#include "tools/capture/plan_line.h"
#include "tools/capture/progress.h"
#include "tools/capture/scene_costs.h"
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

// Draws the kept frames of the plan, reached without drawing the ones
// before them, into the receiver. Stops at the first frame the receiver
// could not write, and waits for the frames still being written: false
// when one failed (receiver.Error()).
bool DrawFrames(HeadlessPlatform& platform, OffscreenShow& show, const FramePlan& plan,
                OutputReceiver& receiver, bool quiet) {
  // The platform holds the receiver only while it lives, however the loop ends.
  struct ReceiverGuard {
    HeadlessPlatform& platform;
    ~ReceiverGuard() { platform.SetFrameReceiver(nullptr); }
  } receiverGuard{platform};
  show.Seek(plan.fps, 0, plan.firstKept);
  Progress progress(plan.KeptFrames(), StandardErrorStyle(!quiet));
  progress.SetFrameKinds(FrameKinds(plan));
  platform.SetFrameReceiver(&receiver);
  int64_t drawn = 0;
  for (int64_t frame = plan.firstKept; frame < plan.DrawnFrames(); ++frame) {
    show.DrawFrame(plan.FrameMs(frame));
    progress.Update(++drawn, false);
    if (receiver.Failed()) break;
  }
  platform.SetFrameReceiver(nullptr);  // the frames still in flight
  const bool written = receiver.Finish();
  progress.Finish();
  return written;
}

// A part's frames among the plan's, by the cost of the schedule the show
// has loaded, with the line that says them and their expected time.
FrameRun PlanPart(const CaptureOptions& options, const FramePlan& plan) {
  const std::vector<int64_t> costs =
      KeptFrameCosts(plan, LayOutFrame(options.width, options.height, options.supersample));
  const FrameRun run = PartOfCosts(costs, plan.firstKept, options.part);
  if (!options.quiet) {
    int64_t microseconds = 0;
    for (int64_t frame = run.first; frame <= run.last; ++frame)
      microseconds += costs[static_cast<size_t>(frame - plan.firstKept)];
    std::fprintf(stderr,
                 "%s: part %d/%d: frames %lld to %lld (%lld of %lld), %d to %d ms, "
                 "expected time %s on 2 cores -> %s\n",
                 kProgram, options.part.k, options.part.n, static_cast<long long>(run.first),
                 static_cast<long long>(run.last), static_cast<long long>(run.Frames()),
                 static_cast<long long>(plan.KeptFrames()), FrameTimeMs(run.first, plan.fps),
                 FrameTimeMs(run.last + 1, plan.fps), DurationText(microseconds).c_str(),
                 options.path.c_str());
  }
  return run;
}

int Capture(const std::vector<std::string>& words) {
  if (std::find(words.begin(), words.end(), "--join") != words.end()) return JoinParts(words);
  const CaptureOptions options = ParseCaptureOptions(words);
  SetFatalReportHandler(ThrowFatalReport);

  FramePlan plan = PlanFrames(options);
  if (options.part.n > plan.KeptFrames()) {
    throw tools::UsageError("--part " + std::to_string(options.part.k) + "/" +
                            std::to_string(options.part.n) + ": more parts than the " +
                            std::to_string(plan.KeptFrames()) + " frames");
  }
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
  std::string partLabel;
  if (options.part.IsPart()) {
    const FrameRun run = PlanPart(options, plan);
    plan.firstKept = run.first;
    plan.lastKept = run.last;
    partLabel = PartLabelText({options.part, run, CaptureText(options)});
  }
  CaptureOutputs outputs(options, plan, soundtrack, partLabel);
  OutputReceiver receiver(options, outputs.Destination(), outputs.Video(), plan.firstKept);
  const bool written = DrawFrames(platform, show, plan, receiver, options.quiet);
  outputs.Finish(written, receiver.Error());
  return tools::kExitSuccess;
}

}  // namespace

int main(int argc, char** argv) {
  TuneAllocatorForSoftwareGl();
  return tools::RunTool(
      {kProgram, CaptureUsage().c_str(),
       "the capture failed (data missing or damaged, output not writable, ffmpeg failed...)"},
      argc, argv, Capture);
}
