// What a frame of each scene costs: what a capture's parts are cut by and
// what a part's plan line says it will take. Measured per scene with
// bench/capture-parts (scene_costs_bench) at the 4K master's drawn picture,
// 2880 x 2160, on 2 cores with llvmpipe, and scaled to the wall-clock time
// of a whole capture measured on that machine; other sizes are scaled by
// their drawn area.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/frame_clock.h"
#include "runtime/frame_layout.h"

// The expected microseconds of each kept frame of plan, in order,
// from the scene the schedule plays at its time. Reads the track tables:
// call once the show is loaded.
std::vector<int64_t> KeptFrameCosts(const FramePlan& plan, const FrameLayout& layout);

// "1:23" or "1:02:03": a duration in microseconds, in whole seconds.
std::string DurationText(int64_t microseconds);
