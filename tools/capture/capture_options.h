// The capture tool's command line. The settings the show takes from its
// startup dialog come from options here, with the dialog's defaults; the
// rest says which frames to draw and where they go.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/headless/headless_platform.h"
#include "tools/capture/x264_quality.h"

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

struct NamedQuality {
  const char* name;
  VideoQuality settings;
};

// "good" is the default: "faster" at CRF 20.7, chosen on the whole show at
// 800 x 600 (bench/capture/quality-table) as the smallest file at a luma
// PSNR of 40 dB against the drawn frames: 99 MB with the sound, where
// "veryfast" needs 106 MB for 39.8 dB and the earlier default, "ultrafast"
// at CRF 18, took 252 MB for 42.2 dB. The swarm costs the most: 2 MB a
// second of video.
inline constexpr NamedQuality kQualities[] = {
    {"draft", {"ultrafast", 230}},
    {"good", {"faster", 207}},
    {"best", {"slow", 180}},
};
inline constexpr VideoQuality kDefaultQuality = kQualities[1].settings;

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
// handled before): each option's value first, then the rules between them.
// Throws tools::UsageError with a one-line message.
CaptureOptions ParseCaptureOptions(const std::vector<std::string>& arguments);

// The --help text, its limits, names and defaults taken from the tables the
// parser uses.
const std::string& CaptureUsage();
