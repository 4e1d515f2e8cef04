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

struct CaptureOptions {
  int width = 800;
  int height = 600;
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
  bool quiet = false;
};

// Parses the arguments after the program name (-h/--help and --version are
// handled before). Throws tools::UsageError with a one-line message.
CaptureOptions ParseCaptureOptions(const std::vector<std::string>& arguments);

extern const char* const kCaptureUsage;
