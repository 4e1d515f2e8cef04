// The capture's output from the check before the long part to the moment it
// is in place: a video written beside its name by ffmpeg, the frames' folder
// made beside its name (frames_folder.h), or the still (written whole by the
// writer thread). Whatever the run leaves unfinished, by a failure or a
// signal, is removed; only Finish puts the output in place.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/mp3_decode.h"
#include "runtime/frame_clock.h"
#include "tools/capture/capture_options.h"
#include "tools/capture/frames_folder.h"
#include "tools/capture/video_output.h"
#include "tools/common/files.h"

// Finds out whether the output can be written at all, without creating
// anything: a failure later on leaves nothing behind. ToolError saying why.
void CheckCaptureOutput(const CaptureOptions& options);

class CaptureOutputs {
 public:
  // Makes what the frames go into: the video's temporary and ffmpeg, fed the
  // soundtrack of the plan's kept frames, or the frames' temporary folder.
  // The soundtrack must outlive the object. ToolError on failure.
  CaptureOutputs(const CaptureOptions& options, const FramePlan& plan,
                 const DecodedAudio& soundtrack);

  // Where the receiver writes a still or the frames.
  const std::string& Destination() const;
  VideoOutput* Video() { return options_.output == CaptureOutput::Video ? &video_ : nullptr; }

  // After the last frame: puts the output in place when every frame was
  // written (the receiver finished) and the video is whole. ToolError with
  // the first failure otherwise.
  void Finish(bool framesWritten, const std::string& framesError);

 private:
  const CaptureOptions& options_;
  std::optional<tools::PendingOutput> pendingVideo_;
  std::optional<PendingFramesFolder> pendingFrames_;
  VideoOutput video_;  // after pendingVideo_: ffmpeg ends before its file goes
};
