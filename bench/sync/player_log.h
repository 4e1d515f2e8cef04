// The clock log of a player in another process (the Windows player under
// Wine): runs the player's command with its standard output on a pipe, reads
// one reading a line (bench/sync/clock_log.h) and notes when each arrived on
// this process's monotonic clock. A line arrives no sooner than it was
// written, so the lower edge of (arrival - the player's time), fitted over
// the run, carries the player's clock onto ours, pace and all.
#pragma once

#include <string>
#include <vector>

#include "bench/sync/clock_log.h"

// Runs command (program found on PATH, then its arguments) to its end and
// returns its readings with ns on this process's clock, in the order written;
// empty when it could not be started or wrote nothing. Its standard error is
// left as ours.
std::vector<ClockSample> RunPlayer(const std::vector<std::string>& command);
