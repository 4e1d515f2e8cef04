// Runs quillhaven-capture (and ffmpeg / ffprobe) the way a person would, from
// the source folder so that data/ is found, with no display in the
// environment, and reads back what they wrote.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct RunResult {
  int status = -1;     // exit status, or 128 + signal
  std::string output;  // standard output
  std::string errors;  // standard error
};

// Runs program with arguments (argv[0] is added); path replaces PATH and
// folder the working folder (the source folder) when not empty. DISPLAY and
// WAYLAND_DISPLAY are always removed.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                     const std::string& path = "", const std::string& folder = "");
RunResult RunCapture(const std::vector<std::string>& arguments, const std::string& path = "",
                     const std::string& folder = "");

// A program started and not yet waited for.
struct Started {
  int pid = -1;
  std::string folder;  // where its standard output and error go
};
Started StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                     const std::string& path = "", const std::string& folder = "");
RunResult WaitProgram(const Started& started);
Started StartCapture(const std::vector<std::string>& arguments, const std::string& folder = "");

// A fresh, empty folder for one test under the build tree.
std::string WorkFolder(const std::string& name);

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // upright rows, three bytes per pixel
};

// False when the file is missing or not a PNG.
bool ReadPng(const std::string& path, Picture& picture);
// The frame shown at second `seconds` of a video, decoded by ffmpeg.
bool VideoFrame(const std::string& video, double seconds, int width, int height, Picture& picture);

// The soundtrack of a video decoded by ffmpeg: interleaved 16-bit stereo at
// 44100 Hz.
std::vector<int16_t> VideoSound(const std::string& video);

// ffprobe's key=value answers for one stream ("v:0", "a:0") or the container
// (empty selector); counts frames by decoding.
std::map<std::string, std::string> Probe(const std::string& video, const std::string& stream);

uint64_t Fnv1a(const std::vector<uint8_t>& bytes);
// Mean absolute difference of two pictures of one size, 0..255.
double MeanDifference(const Picture& a, const Picture& b);
// Standard deviation of the grey level, 0..255: 0 for a flat picture.
double GreySpread(const Picture& picture);
