// What the page's address asks of the stills: ?at=MS[,MS...] with the
// capture's own options as query values (&size=WxH&seed=N&fixed&fps=F). Each
// value is read with the capture's rules and limits (runtime/frame_size.h,
// runtime/frame_clock.h), so that a still the page draws is the one
// `quillhaven-capture --at` draws with the same values, and a value one
// refuses the other refuses too.
//
// The page keeps every still it draws, so the request is held to
// kStillsMemoryBytes of pictures in all.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int64_t kStillsMemoryBytes = int64_t{512} << 20;

struct StillRequest {
  int width = 800;  // the frame; the show's 4:3 picture lies inside it
  int height = 600;
  uint64_t seed = 1;
  bool playRandom = true;
  int fps = 60;
  std::vector<int32_t> moments;  // ascending
};

// Each reads one query value into request and returns "" or the refusal as
// the page says it: "?size=801x601: width and height must be even", the
// value cut short when it is long.
std::string ReadStillSize(std::string_view text, StillRequest& request);
std::string ReadStillSeed(std::string_view text, StillRequest& request);
std::string ReadStillFps(std::string_view text, StillRequest& request);
// The comma-separated moments; refused when one is not a moment of the show
// (named alone) or when their stills would take more than
// kStillsMemoryBytes at the request's size (so the size is read first).
std::string ReadStillMoments(std::string_view text, StillRequest& request);

// Four bytes a pixel.
int64_t StillBytes(const StillRequest& request);
