// A capture spread over machines. Part K of N draws a run of whole frames of
// the capture that the same options make without --part: the runs follow
// each other, cover every kept frame exactly once, and are cut where the
// drawing cost (scene_costs.h) reaches K/N of the whole, so that parts take
// about the same time however light or heavy their scenes. Every part of one
// capture computes the same cuts: the costs are whole numbers from a table
// and the schedule a function of the options.
//
// A part is video only and carries a label in its metadata: which capture
// (its options as a command line), which part and which frames. The join
// (join.h) reads the labels back to check that it has every part once.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "tools/capture/capture_options.h"
#include "tools/capture/part_number.h"

// Frames first..last of the show's frame grid, both included.
struct FrameRun {
  int64_t first = 0;
  int64_t last = -1;

  int64_t Frames() const { return last - first + 1; }
  bool operator==(const FrameRun&) const = default;
};

// The run of part among the frames costs describes: one cost per frame, the
// first being frame firstFrame. Each part ends at the frame where the costs
// so far come nearest to k/n of the total, and holds at least one frame;
// part.n must not exceed the frames.
FrameRun PartOfCosts(std::span<const int64_t> costs, int64_t firstFrame, PartNumber part);

// The options that make a capture's frames and sound, as words the option
// parser takes back: size, supersampling, schedule, seed, fps, range, GL
// path and x264's settings. Output, -y, -q and --part are not among them.
std::string CaptureText(const CaptureOptions& options);

// What a part's metadata records.
struct PartLabel {
  PartNumber part;
  FrameRun frames;
  std::string capture;  // CaptureText of its options

  bool operator==(const PartLabel&) const = default;
};

// One line: "quillhaven-capture part 2/3, frames 300 to 599, of: --size ...".
std::string PartLabelText(const PartLabel& label);
// The label in text as PartLabelText writes it; nothing for any other text.
std::optional<PartLabel> ParsePartLabel(const std::string& text);
