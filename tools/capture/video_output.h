// Writes frames and the soundtrack into an MP4 through the ffmpeg program:
// raw frames as read back (four bytes a pixel) go down one pipe (its standard input), the
// soundtrack's 16-bit stereo samples down another (its descriptor 3), fed by a thread of its own so
// that neither pipe can stall the other. ffmpeg is started from an argument list, never through a
// shell, and its own messages go to our standard error.
#pragma once

#include <sys/types.h>
#include <sys/uio.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "engine/mp3_decode.h"

// True when an executable named program is on PATH.
bool ProgramOnPath(const char* program);

class VideoOutput {
 public:
  VideoOutput() = default;
  VideoOutput(const VideoOutput&) = delete;
  VideoOutput& operator=(const VideoOutput&) = delete;
  // Abandons a run that was not finished: closes the pipes and waits for
  // ffmpeg.
  ~VideoOutput();

  // Starts ffmpeg for width x height frames at fps, with the soundtrack's
  // frames [firstSample, endSample) (wrapping round the end, as the looping
  // stream does). The soundtrack must outlive the output. False with a
  // message on failure.
  bool Start(const std::string& path, int width, int height, int fps,
             const DecodedAudio& soundtrack, int64_t firstSample, int64_t endSample,
             std::string& error);

  // One frame of blue, green, red and an ignored byte per pixel, rows bottom
  // to top as GL reads them; turned upright here.
  // False once ffmpeg has stopped reading (it has failed). May be called
  // from a thread other than the one that started and finishes the output,
  // but from one thread at a time.
  bool WriteFrame(const uint8_t* bgrxBottomUp);

  // Closes the inputs and waits for ffmpeg. False with a message when it
  // failed or a frame could not be written.
  bool Finish(std::string& error);

 private:
  void FeedAudio(const DecodedAudio& soundtrack, int64_t firstSample, int64_t endSample);

  pid_t pid_ = -1;
  int videoPipe_ = -1;
  int audioPipe_ = -1;
  int width_ = 0;
  int height_ = 0;
  std::vector<iovec> rows_;  // one frame's rows in upright order
  std::thread audioThread_;
  std::atomic<bool> audioFailed_{false};
  bool videoFailed_ = false;
};
