// The capture tool's command line. The settings the show takes from its
// startup dialog come from options here, with the dialog's defaults; the
// rest says which frames to draw and where they go.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/headless/headless_platform.h"

enum class CaptureOutput {
  Video,   // one MP4 with the soundtrack
  Frames,  // numbered PNGs in a folder
  Still,   // one PNG of one moment
};

// The largest frame and the largest surface the show is drawn on: each side
// of the drawn picture (the frame's 4:3 part times --supersample) at most
// kMaxDrawnSide, the largest the offscreen GL surface takes.
inline constexpr int kMaxFrameWidth = 3840;
inline constexpr int kMaxFrameHeight = 2160;
inline constexpr int kMinFrameWidth = 64;
inline constexpr int kMinFrameHeight = 48;
inline constexpr int kMaxSupersample = 4;
inline constexpr int kMaxDrawnSide = 16384;

// x264's settings for the MP4.
struct VideoQuality {
  const char* preset;
  int crf;
};

struct NamedQuality {
  const char* name;
  VideoQuality settings;
};

inline constexpr NamedQuality kQualities[] = {
    {"draft", {"ultrafast", 23}},
    {"good", {"veryfast", 21}},
    {"best", {"slow", 18}},
};
// Without --quality: "veryfast" at CRF 20, chosen on one-second pieces of
// the show's own frames at 800 x 600 (opening, mosaic, plasma, swarm,
// beams, credits), each weighted by the segments it stands for: the whole
// show about 115 MB at luma PSNR 39.9 dB, against 281 MB at 42.3 dB for
// "ultrafast" at CRF 18 by the same estimate (the real file: 253 MB), in
// the same wall time (the encoder's CPU stays below the drawing's). The
// swarm's specks cost the most: 2 MB a second at 34.9 dB; one CRF less
// costs 15 MB for 0.7 dB, one more saves 13 MB for 0.7 dB.
inline constexpr VideoQuality kDefaultQuality = {"veryfast", 20};

struct CaptureOptions {
  int width = 800;  // the frame; the show's 4:3 picture lies inside it
  int height = 600;
  int supersample = 1;     // the picture drawn at this many times its size
  bool playRandom = true;  // the dialog's default schedule
  uint64_t seed = 1;
  int fps = 60;
  int32_t fromMs = 0;
  int32_t toMs = -1;  // -1: to the show's end, its closing frame included
  int32_t atMs = -1;  // the still's moment (CaptureOutput::Still)
  CaptureOutput output = CaptureOutput::Video;
  std::string path = "quillhaven.mp4";  // the video, the frames' folder or the still
  bool overwrite = false;               // replace an existing video, still or frames
  HeadlessGl gl = HeadlessGl::Legacy;   // --gl legacy|es3
  VideoQuality quality = kDefaultQuality;
  bool quiet = false;
};

// Parses the arguments after the program name (-h/--help and --version are
// handled before). Throws tools::UsageError with a one-line message.
CaptureOptions ParseCaptureOptions(const std::vector<std::string>& arguments);

extern const char* const kCaptureUsage;
