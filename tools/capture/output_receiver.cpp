/*
 * Turns each drawn frame into output on two threads. On the drawing thread, the composer scales
 * and places the picture at the output size and pushes it onto a FrameQueue. The queue's own
 * thread then calls Write with the frame's index among the kept frames. Write pipes the BGRX bytes
 * to the video output unchanged, or converts them to RGB and writes a PNG. Any failure becomes a
 * ToolError for the queue to record.
 */
#include "tools/capture/output_receiver.h"

#include "tools/capture/pixels.h"
#include "tools/capture/png_output.h"
#include "tools/common/tool_main.h"

OutputReceiver::OutputReceiver(const CaptureOptions& options, const std::string& destination,
                               VideoOutput* video, int64_t firstFrame)
    : options_(options),
      destination_(destination),
      video_(video),
      firstFrame_(firstFrame),
      composer_(LayOutFrame(options.width, options.height, options.supersample)),
      rgb_(options.output == CaptureOutput::Video
               ? 0
               : static_cast<size_t>(options.width) * options.height * kRgbBytes),
      queue_(static_cast<size_t>(options.width) * options.height * kBgrxBytes, kQueuedFrames,
             [this](const uint8_t* bgrx, int64_t index) { Write(bgrx, index); }) {}

void OutputReceiver::ReceiveFrame(const uint8_t* bgrx, int, int) {
  queue_.Push(composer_.Compose(bgrx));
}

void OutputReceiver::Write(const uint8_t* bgrx, int64_t index) {
  // A video takes the BGRX frame as composed, which is why rgb_ stays empty for it; false from
  // WriteFrame means the encoder no longer accepts input.
  if (options_.output == CaptureOutput::Video) {
    if (!video_->WriteFrame(bgrx)) throw tools::ToolError("ffmpeg stopped reading frames");
    return;
  }
  BgrxToRgb(bgrx, rgb_.data(), rgb_.size() / kRgbBytes);
  // The frames' folder is this run's own and new; a still is refused over
  // an existing file without -y.
  const bool frames = options_.output == CaptureOutput::Frames;
  // Frames are named by their place in the plan: with firstFrame 300, queue index 0 writes
  // frame-000300.png.
  const std::string path = frames ? FramePngPath(destination_, firstFrame_ + index) : destination_;
  try {
    WritePng(path, rgb_.data(), options_.width, options_.height,
             options_.overwrite || frames ? tools::Existing::Replace : tools::Existing::Keep);
  } catch (const tools::ToolError& failure) {
    // Named as the user named the folder, not by its temporary name.
    std::string message = failure.what();
    if (frames && message.starts_with(destination_))
      message.replace(0, destination_.size(), options_.path);
    throw tools::ToolError(message);
  }
}
