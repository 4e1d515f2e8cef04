#include "tools/capture/expected_size.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "show/segments.h"

namespace {

// Bytes per second of the default quality's video at 800 x 600, measured on
// the whole show (random schedule, seed 1) for the two kinds of segment: the
// light ones (opening, greetings, credits: pictures and text that change
// little) and the heavy ones (every scene between). Least and most are the
// cheapest and the costliest segment of the kind, typical is the kind's mean.
constexpr SizeRange kLightRates = {17.8e3, 76.1e3, 93.1e3};
constexpr SizeRange kHeavyRates = {288e3, 897e3, 2099e3};
constexpr double kMeasuredArea = 800.0 * 600.0;
constexpr double kSoundBytesPerSecond = 192000.0 / 8;

// A larger picture holds the same shapes with more pixels in their smooth
// insides, so the video grows slower than the area: as the area's ratio to
// the power kAreaPower. The capture bench's seconds at 3840 x 2160 grew with
// 0.61 (the credits) and 0.72 (the swarm, whose kind makes most of the
// bytes), and the whole show at 3840 x 2160 then comes within 2% of its
// measured 587.7 MB. Supersampled edges are smoother and take fewer bits:
// the share makes the whole show at 1920 x 1080 supersampled twice come out
// as measured (182.3 MB), in line with the bench's swarm second (0.8 of its
// bytes unsupersampled). Finer supersampling is taken to save no more.
constexpr double kAreaPower = 0.7;
constexpr double kSupersampledShare = 0.825;

bool LightSegment(SegmentScene scene) {
  switch (scene) {
    case SegmentScene::Opening:
    case SegmentScene::Greetings1:
    case SegmentScene::Greetings2:
    case SegmentScene::Credits1:
    case SegmentScene::Credits2:
      return true;
    default:
      return false;
  }
}

}  // namespace

// The light segments are outside the shuffled slots, so both schedules have
// them in the same places.
SizeRange ExpectedVideoBytes(const FrameLayout& layout, int32_t fromMs, int32_t toMs) {
  const double area = static_cast<double>(layout.pictureWidth) * layout.pictureHeight;
  const double growth = std::pow(area / kMeasuredArea, kAreaPower) *
                        (layout.supersample > 1 ? kSupersampledShare : 1.0);
  SizeRange bytes;
  for (const ShowSegment& segment : kShowSegments) {
    const int32_t overlapMs = std::min(toMs, segment.end) - std::max(fromMs, segment.start);
    if (overlapMs <= 0) continue;
    const SizeRange& rates = LightSegment(segment.fixed) ? kLightRates : kHeavyRates;
    const double seconds = overlapMs / 1000.0;
    const auto add = [&](double& total, double videoRate) {
      total += (videoRate * growth + kSoundBytesPerSecond) * seconds;
    };
    add(bytes.least, rates.least);
    add(bytes.typical, rates.typical);
    add(bytes.most, rates.most);
  }
  return bytes;
}

std::string SizeRangeText(const SizeRange& bytes) {
  const bool kilo = bytes.most < 1e6;
  const double unit = kilo ? 1e3 : 1e6;
  const int digits = !kilo && bytes.most < 10e6 ? 1 : 0;
  const char* name = kilo ? "kB" : "MB";
  char text[80];
  std::snprintf(text, sizeof text, "about %.*f %s (%.*f to %.*f %s)", digits, bytes.typical / unit,
                name, digits, bytes.least / unit, digits, bytes.most / unit, name);
  return text;
}
