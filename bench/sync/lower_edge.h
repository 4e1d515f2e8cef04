// Where one clock's events are seen on another, when they can only be seen
// late: a chunk of the monitor arrives after its first frame was played, a
// line of the player's log after the player wrote it. The earliest sightings
// are the ones with no delay in them, so the lowest point of every span of x,
// fitted by a straight line, is the relation between the two clocks.
#pragma once

#include <vector>

struct EdgePoint {
  double x;  // where the event lies on its own clock
  double y;  // when it was seen, less x's nominal time on the seeing clock
};

struct EdgeLine {
  double atZero = 0, slope = 0;
  double At(double x) const { return atZero + slope * x; }
};

// Least squares through the lowest y of every span [k * span, (k + 1) * span)
// of x. points are in increasing x. A flat line at zero when there are none.
EdgeLine FitLowerEdge(const std::vector<EdgePoint>& points, double span);
