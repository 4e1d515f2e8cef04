/*
 * Fits a least-squares line through the lowest point of each span of x, so late sightings above
 * the edge do not pull the fit.
 */
#include "bench/sync/lower_edge.h"

#include <cmath>

EdgeLine FitLowerEdge(const std::vector<EdgePoint>& points, double span) {
  std::vector<EdgePoint> lowest;
  for (size_t i = 0; i < points.size();) {
    const double bin = std::floor(points[i].x / span);
    EdgePoint low = points[i];
    // A span is a run of consecutive points, so the input must be sorted by x.
    for (; i < points.size() && std::floor(points[i].x / span) == bin; ++i) {
      if (points[i].y < low.y) low = points[i];
    }
    lowest.push_back(low);
  }
  EdgeLine line;
  if (lowest.empty()) return line;
  const double n = static_cast<double>(lowest.size());
  double meanX = 0, meanY = 0;
  for (const EdgePoint& p : lowest) meanX += p.x / n, meanY += p.y / n;
  double sxy = 0, sxx = 0;
  for (const EdgePoint& p : lowest) {
    sxy += (p.x - meanX) * (p.y - meanY);
    sxx += (p.x - meanX) * (p.x - meanX);
  }
  // With one span, sxx is zero and the line is flat through that point.
  line.slope = sxx > 0 ? sxy / sxx : 0;
  line.atZero = meanY - line.slope * meanX;
  return line;
}
