#include "tools/capture/capture_output.h"

#include <unistd.h>

#include <filesystem>

#include "engine/music.h"

namespace fs = std::filesystem;

namespace {

// Without -y an output that appeared during the run is kept as well.
tools::Existing WhenOutputExists(const CaptureOptions& options) {
  return options.overwrite ? tools::Existing::Replace : tools::Existing::Keep;
}

void CheckFile(const CaptureOptions& options) {
  const std::string cannot = "cannot write " + options.path + ": ";
  std::error_code error;
  const fs::file_status status = fs::status(options.path, error);
  if (fs::is_directory(status)) throw tools::ToolError(cannot + "Is a directory");
  if (fs::exists(status)) {
    if (!options.overwrite) throw tools::OutputExists(options.path);
    return;
  }
  const fs::path path = options.path;
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  if (!fs::is_directory(folder, error))
    throw tools::ToolError(cannot + "No such file or directory");
  if (access(folder.c_str(), W_OK) != 0) throw tools::ToolError(cannot + "Permission denied");
}

}  // namespace

void CheckCaptureOutput(const CaptureOptions& options) {
  if (options.output == CaptureOutput::Frames) {
    CheckFramesFolder(options.path, options.overwrite);
  } else {
    CheckFile(options);
  }
}

CaptureOutputs::CaptureOutputs(const CaptureOptions& options, const FramePlan& plan,
                               const DecodedAudio& soundtrack, const std::string& partLabel)
    : options_(options) {
  if (options.output == CaptureOutput::Frames)
    pendingFrames_.emplace(options.path, options.overwrite);
  if (options.output != CaptureOutput::Video) return;
  pendingVideo_.emplace(options.path, WhenOutputExists(options));
  // The soundtrack from the moment of the first kept frame to the end of
  // the last, in exact sample positions of the frame times.
  // A part has none: the join adds the whole range's at once.
  const int64_t firstSample = plan.firstKept * kMusicMixRate / plan.fps;
  const int64_t endSample =
      partLabel.empty() ? (plan.lastKept + 1) * kMusicMixRate / plan.fps : firstSample;
  VideoFormat format{options.width, options.height, plan.fps, options.quality};
  format.partLabel = partLabel;
  std::string error;
  if (!video_.Start(pendingVideo_->Descriptor(), format, soundtrack, firstSample, endSample,
                    error)) {
    throw tools::ToolError(error);
  }
}

const std::string& CaptureOutputs::Destination() const {
  return pendingFrames_ ? pendingFrames_->Path() : options_.path;
}

void CaptureOutputs::Finish(bool framesWritten, const std::string& framesError) {
  bool ok = framesWritten;
  std::string error = framesError;
  if (options_.output == CaptureOutput::Video) {
    // ffmpeg's own failure says more than the broken pipe that showed it.
    std::string finishError;
    if (!video_.Finish(finishError)) {
      ok = false;
      error = finishError + "; " + options_.path + " not written";
    }
  }
  if (!ok) throw tools::ToolError(error);
  if (pendingVideo_) pendingVideo_->Commit();
  if (pendingFrames_) pendingFrames_->Commit();
}
