#pragma once

#include "show/segments.h"

class ShowClock;

// Runs frames until the window's running flag is cleared or a frame's time
// reaches kShowEndMs; the frame that ends the loop is always drawn completely.
// Allocates nothing.
void RunFrameLoop(ShowClock& clock);

// One frame: pump one message, clear, take the time and spectrum, call the
// five tracks before the swap, swap, call the after-swap track.
void RunFrame(ShowClock& clock);
