#include "tools/capture/plan_line.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "runtime/frame_layout.h"
#include "runtime/show_facts.h"
#include "show/segments.h"
#include "show/tracks.h"
#include "tools/capture/expected_size.h"
#include "tools/capture/pixels.h"
#include "tools/capture/png_output.h"

namespace {

// What the pictures of one frame hold in memory, in bytes: the drawn one in
// the GL surface (colour and depth), its read-back and the pack buffers in
// flight; the frame in the queue's slots and on its way to the output.
int64_t PictureBytes(const FrameLayout& layout) {
  constexpr int kDrawnCopies = 6;
  constexpr int kFrameCopies = 7;
  const int64_t drawn = int64_t{layout.DrawnWidth()} * layout.DrawnHeight() * kBgrxBytes;
  const int64_t frame = int64_t{layout.frameWidth} * layout.frameHeight * kBgrxBytes;
  return drawn * kDrawnCopies + frame * kFrameCopies;
}

// ", about N MB (L to M MB)" for the default quality (the one measured), else "".
std::string ExpectedSize(const CaptureOptions& options, const FrameLayout& layout) {
  if (std::string_view(options.quality.preset) != kDefaultQuality.preset ||
      options.quality.crfTenths != kDefaultQuality.crfTenths)
    return "";
  return ", " + SizeRangeText(ExpectedVideoBytes(layout, options.fromMs, EndMs(options)));
}

// "800x600", with where the picture lies in it and what it costs when it is
// not the frame as drawn.
std::string PictureText(const CaptureOptions& options, const FrameLayout& layout) {
  char picture[160];
  std::snprintf(picture, sizeof picture, "%dx%d", options.width, options.height);
  const long long pictureMb = PictureBytes(layout) >> 20;
  const int n = options.supersample;
  if (n > 1) {
    std::snprintf(picture, sizeof picture,
                  "%dx%d (picture %dx%d drawn at %dx%d: %dx the drawing time, %lld MB of pictures)",
                  options.width, options.height, layout.pictureWidth, layout.pictureHeight,
                  layout.DrawnWidth(), layout.DrawnHeight(), n * n, pictureMb);
  } else if (!layout.Direct()) {
    std::snprintf(picture, sizeof picture, "%dx%d (picture %dx%d, %lld MB of pictures)",
                  options.width, options.height, layout.pictureWidth, layout.pictureHeight,
                  pictureMb);
  }
  return picture;
}

// Where the frames go, as the plan line names it.
std::string Destination(const CaptureOptions& options, const FramePlan& plan,
                        const FrameLayout& layout) {
  switch (options.output) {
    case CaptureOutput::Frames:
      return FramePngPath(options.path, plan.firstKept) + " to " +
             std::filesystem::path(FramePngPath(options.path, plan.lastKept)).filename().string() +
             " (-start_number " + std::to_string(plan.firstKept) + ")";
    case CaptureOutput::Video:
      return "x264 " + std::string(options.quality.preset) + " CRF " +
             CrfText(options.quality.crfTenths) + ExpectedSize(options, layout) + " -> " +
             options.path;
    case CaptureOutput::Still:
      break;
  }
  return options.path;
}

}  // namespace

int32_t EndMs(const CaptureOptions& options) {
  return options.toMs < 0 ? kShowEndMs : options.toMs;
}

void PrintPlan(const char* program, const CaptureOptions& options, const FramePlan& plan) {
  const FrameLayout layout = LayOutFrame(options.width, options.height, options.supersample);
  const std::string picture = PictureText(options, layout);
  const std::string where = Destination(options, plan, layout);
  const char* schedule = options.playRandom ? "random" : "fixed";
  const auto seed = static_cast<unsigned long long>(options.seed);
  if (options.output == CaptureOutput::Still) {
    std::fprintf(stderr, "%s: 1 frame at %d ms, %s, %s schedule, seed %llu -> %s\n", program,
                 options.atMs, picture.c_str(), schedule, seed, where.c_str());
    return;
  }
  std::fprintf(stderr,
               "%s: %lld frames at %d fps from %d to %d ms, %s, %s schedule, seed %llu -> %s\n",
               program, static_cast<long long>(plan.KeptFrames()), plan.fps, options.fromMs,
               EndMs(options), picture.c_str(), schedule, seed, where.c_str());
}

std::vector<uint16_t> FrameKinds(const FramePlan& plan) {
  std::vector<std::pair<SceneProc, SceneProc>> seen;
  std::vector<uint16_t> kinds;
  kinds.reserve(static_cast<size_t>(plan.KeptFrames()));
  for (int64_t frame = plan.firstKept; frame < plan.DrawnFrames(); ++frame) {
    const int32_t ms = plan.FrameMs(frame);
    const std::pair key{BackgroundTrack.At(ms), RenderTrack.At(ms)};
    auto found = std::find(seen.begin(), seen.end(), key);
    if (found == seen.end()) found = seen.insert(seen.end(), key);
    kinds.push_back(static_cast<uint16_t>(found - seen.begin()));
  }
  return kinds;
}
