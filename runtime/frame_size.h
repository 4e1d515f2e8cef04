// The sizes a frame of the show's pictures may have, as the capture takes
// them from --size and the web page from ?size=: even sides (so that the 4:3
// picture lies exactly centred, runtime/frame_layout.h) between the limits
// below, written WxH or by one of the usual upload sizes' names.
#pragma once

#include <string>
#include <string_view>

inline constexpr int kMinFrameWidth = 64;
inline constexpr int kMinFrameHeight = 48;
inline constexpr int kMaxFrameWidth = 3840;
inline constexpr int kMaxFrameHeight = 2160;

struct NamedFrameSize {
  const char* name;
  int width, height;
};

inline constexpr NamedFrameSize kFrameSizeNames[] = {
    {"720p", 1280, 720}, {"1080p", 1920, 1080}, {"1440p", 2560, 1440}, {"4k", 3840, 2160}};

// "WxH", as sizes are written.
std::string SizeText(int width, int height);
// The names of kFrameSizeNames, as a list a reader says: "720p, 1080p, ...".
std::string SizeNamesText();

// Reads text as a frame size into width and height. Returns "" or, leaving
// both as they were, why text is not one ("width and height must be even").
std::string ReadFrameSize(std::string_view text, int& width, int& height);
