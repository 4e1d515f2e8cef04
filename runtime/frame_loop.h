#pragma once

#include "show/segments.h"

class ShowClock;

// Runs frames until the window's running flag is cleared or a frame's time
// reaches kShowEndMs; the frame that ends the loop is always drawn completely.
// Allocates nothing.
void RunFrameLoop(ShowClock& clock);

// After a frame: whether the loop goes on, that is the window's running flag
// is set and the frame's time is below kShowEndMs. For hosts that run one
// frame per callback of their own (the web page) instead of RunFrameLoop.
bool FrameLoopContinues();

// One frame: pump one message, clear, take the time and spectrum, call the
// five tracks before the swap, swap, call the after-swap track.
void RunFrame(ShowClock& clock);

// RunFrame without the message, the clear and the swap: the time and
// spectrum, then the six tracks. What a seek runs for each frame it passes,
// with drawing skipped (runtime/show_seek.h).
void RunFrameLogic(ShowClock& clock);
