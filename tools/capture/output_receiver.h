// Sends each kept frame to the chosen output (the video's ffmpeg, a PNG in
// the frames' folder, or the still) from a writer thread of its own, so that
// the next frame is drawn meanwhile, and remembers the first failure; the
// capture loop stops at it. Kept frames arrive in order, the first of them
// being frame firstFrame of the plan.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/headless/headless_platform.h"
#include "runtime/frame_layout.h"
#include "tools/capture/capture_options.h"
#include "tools/capture/frame_queue.h"
#include "tools/capture/video_output.h"

class OutputReceiver final : public FrameReceiver {
 public:
  // destination: the still's file or the frames' folder (unused for a
  // video); video: the started output for a video, else null. Both outlive
  // the receiver.
  OutputReceiver(const CaptureOptions& options, const std::string& destination, VideoOutput* video,
                 int64_t firstFrame);

  // True once a frame could not be written; the capture loop stops at it.
  bool Failed() const { return queue_.Failed(); }
  // Waits for the frames still queued. False with Error() when one failed.
  bool Finish() { return queue_.Finish(); }
  const std::string& Error() const { return queue_.Error(); }

  // The picture is filtered and placed here, on the drawing thread, so that
  // the queue holds frames of the output's size whatever the drawn one.
  void ReceiveFrame(const uint8_t* bgrx, int, int) override;

 private:
  // Enough to ride out a slow PNG or a pause of the encoder.
  static constexpr size_t kQueuedFrames = 4;

  // On the queue's thread; throws when the frame cannot be written.
  void Write(const uint8_t* bgrx, int64_t index);

  const CaptureOptions& options_;
  const std::string destination_;
  VideoOutput* video_;
  const int64_t firstFrame_;
  FrameComposer composer_;    // on the drawing thread
  std::vector<uint8_t> rgb_;  // the PNG's pixels, on the queue's thread
  FrameQueue queue_;          // last: its thread uses the members above
};
