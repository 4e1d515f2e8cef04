// What the capture says before the work starts, and what it knows of the
// frames ahead: the one plan line (what will be drawn and where it goes)
// and the kind of each frame for the progress's time left.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/frame_clock.h"
#include "tools/capture/capture_options.h"

// The moment frame `frame` of the plan is drawn at: its frame time, and for
// a still the still's moment.
int32_t DrawnFrameMs(const FramePlan& plan, int64_t frame);

// The last moment of the range: --to, or the show's end.
int32_t EndMs(const CaptureOptions& options);

// The plan line on standard error.
void PrintPlan(const char* program, const CaptureOptions& options, const FramePlan& plan);

// The kind of each frame to draw, the thrown-away ones included: frames with
// the same background and scene procedures cost alike. Read from the
// schedule the show built while loading.
std::vector<uint16_t> FrameKinds(const FramePlan& plan);
