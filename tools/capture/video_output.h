// Writes frames and the soundtrack into an MP4 through the ffmpeg program:
// raw frames as read back (four bytes a pixel) go down one pipe (its standard
// input), the soundtrack's 16-bit stereo samples down another (its descriptor
// 3), fed by a thread of its own so that neither pipe can stall the other.
// ffmpeg writes into a file we opened (its descriptor 4), never by name, so a
// name removed meanwhile is never made again. ffmpeg is started from an
// argument list, never through a shell; its messages are kept and passed on
// to our standard error once it has ended. A signal that stops the tool
// kills and reaps ffmpeg before the tool removes the file.
//
// ffmpeg can exit 0 after failing to write the end of the file (a full disk,
// a file size limit): a run counts as written only when ffmpeg said nothing
// at its error level and the file is a whole MP4 (mp4_check.h).
#pragma once

#include <sys/types.h>
#include <sys/uio.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/mp3_decode.h"
#include "tools/capture/x264_quality.h"
#include "tools/common/interruption.h"

// What the MP4's video is: its frames and x264's settings.
struct VideoFormat {
  int width;
  int height;
  int fps;
  VideoQuality quality;
};

// True when an executable named program is on PATH.
bool ProgramOnPath(const char* program);

class VideoOutput {
 public:
  VideoOutput() = default;
  VideoOutput(const VideoOutput&) = delete;
  VideoOutput& operator=(const VideoOutput&) = delete;
  ~VideoOutput();  // Abandon

  // Starts ffmpeg writing into output (an open, empty file, opened for
  // writing or not; the caller keeps it) for width x height frames at fps, with the soundtrack's
  // frames [firstSample, endSample), silence past its end as in the show. The
  // soundtrack must outlive the output. False with a message on failure, with nothing left running.
  bool Start(int output, const VideoFormat& format, const DecodedAudio& soundtrack,
             int64_t firstSample, int64_t endSample, std::string& error);

  // One frame of blue, green, red and an ignored byte per pixel, rows bottom
  // to top as GL reads them; turned upright here.
  // False once ffmpeg has stopped reading (it has failed). May be called
  // from a thread other than the one that started and finishes the output,
  // but from one thread at a time, and never during Finish or Abandon.
  bool WriteFrame(const uint8_t* bgrxBottomUp);

  // Closes the inputs, waits for ffmpeg and checks the file. False with a
  // message when ffmpeg failed, a frame could not be written or the file is
  // not a whole MP4.
  bool Finish(std::string& error);

  // Ends a run that will not be finished: ffmpeg is killed, the soundtrack
  // no longer fed, and every pipe closed. Safe at any time and more than once.
  void Abandon();

 private:
  // The file to check, ffmpeg's messages and both pipes; false with errno.
  bool OpenChannels(int output, int& videoRead, int& audioRead);
  // Starts ffmpeg on the channels, noted for a signal from its first moment:
  // 0, or the error number.
  int Spawn(const std::vector<std::string>& arguments, int videoRead, int audioRead);
  void FeedAudio(const DecodedAudio& soundtrack, int64_t firstSample, int64_t endSample);
  // Closes both pipes, joins the feeder and reaps ffmpeg: its wait status.
  int Stop();
  // ffmpeg's messages, passed on to our standard error.
  std::string RelayMessages();

  // Kills and reaps ffmpeg from inside the signal handler.
  static void StopOnSignal(void* output);

  std::atomic<pid_t> pid_{-1};                   // read by the signal handler
  std::optional<tools::SignalHook> signalHook_;  // while ffmpeg runs
  int videoPipe_ = -1;
  int audioPipe_ = -1;
  int messages_ = -1;  // ffmpeg's standard error: an anonymous file
  int output_ = -1;
  int width_ = 0;
  int height_ = 0;
  std::vector<iovec> rows_;  // one frame's rows in upright order
  std::thread audioThread_;
  std::atomic<bool> stopAudio_{false};
  std::atomic<bool> audioFailed_{false};
  bool videoFailed_ = false;
};
