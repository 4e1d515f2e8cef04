/*
 * Parses part numbers, cuts a capture's kept frames into cost-balanced runs, and writes and reads
 * the label a part carries. PartOfCosts works on prefix sums of the per-frame costs and walks
 * parts 1 to k, so each cut depends on the one before it. PartLabelText and ParsePartLabel are
 * inverses: the parser accepts only text the writer would produce again.
 */
#include "tools/capture/parts.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tools/capture/x264_quality.h"
#include "tools/common/arguments.h"

namespace {

constexpr const char* kLabelStart = "quillhaven-capture part ";
constexpr const char* kLabelCapture = ", of: ";

}  // namespace

PartNumber ParsePartNumber(const std::string& option, const std::string& text) {
  const size_t slash = text.find('/');
  // Every failure, malformed or out of range, gives this one message, so the errors from
  // ParseWhole are replaced rather than passed on.
  const auto fail = [&]() -> PartNumber {
    throw tools::UsageError(
        option + " " + tools::Shown(text) +
        ": expected K/N, part K of N, 1 <= K <= N <= " + std::to_string(kMaxParts));
  };
  if (slash == std::string::npos) return fail();
  PartNumber part;
  try {
    part.k = tools::ParseWhole(tools::ParsedOption{option, text.substr(0, slash)}, 1, kMaxParts);
    part.n = tools::ParseWhole(tools::ParsedOption{option, text.substr(slash + 1)}, 1, kMaxParts);
  } catch (const tools::UsageError&) {
    return fail();
  }
  // A k above n, such as 4/3, passes both range checks and is refused only here.
  if (part.k > part.n) return fail();
  return part;
}

FrameRun PartOfCosts(std::span<const int64_t> costs, int64_t firstFrame, PartNumber part) {
  const int64_t count = static_cast<int64_t>(costs.size());
  // sums[i]: the cost of the first i frames; every frame costs at least 1,
  // so that the sums rise strictly and a cut is never ambiguous.
  std::vector<int64_t> sums(costs.size() + 1, 0);
  for (size_t i = 0; i < costs.size(); ++i) sums[i + 1] = sums[i] + std::max<int64_t>(costs[i], 1);
  const int64_t total = sums.back();
  const int n = part.n;
  // The end (exclusive) of part j's frames.
  const auto cut = [&](int j, int64_t previousEnd) {
    if (j == n) return count;
    // Part j should end where sums[end] / total is nearest to j / n; cross-multiplying compares
    // sums * n with total * j, all in whole numbers.
    const int64_t target = total * j;  // compared with sums * n: no rounding
    const auto above = std::lower_bound(sums.begin(), sums.end(), target,
                                        [n](int64_t sum, int64_t t) { return sum * n < t; });
    int64_t end = above - sums.begin();
    // lower_bound finds the first prefix at or past the target, and the one before it wins when no
    // farther. Costs 1,1,1,1 in 3 parts, j=1: target 4, sums*3 are 0,3,6,9,12, so end=2 (2 away)
    // drops to end=1 (1 away).
    if (end > 0 && target - sums[end - 1] * n <= sums[end] * n - target) --end;
    // Keeps at least one frame in this part and one for each of the n - j parts after it; with n
    // no more than the frames, the lower bound never exceeds the upper.
    return std::clamp(end, previousEnd + 1, count - (n - j));
  };
  int64_t start = 0;
  int64_t end = 0;
  for (int j = 1; j <= part.k; ++j) {
    start = end;
    end = cut(j, start);
  }
  // Indices into costs become frames of the grid, and end is exclusive, hence the -1.
  return {firstFrame + start, firstFrame + end - 1};
}

std::string CaptureText(const CaptureOptions& options) {
  std::string text =
      "--size " + std::to_string(options.width) + "x" + std::to_string(options.height) +
      " --supersample " + std::to_string(options.supersample) +
      (options.playRandom ? " --random" : " --fixed") + " --seed " + std::to_string(options.seed) +
      " --fps " + std::to_string(options.fps) + " --from " + std::to_string(options.fromMs);
  if (options.toMs >= 0) text += " --to " + std::to_string(options.toMs);
  text += options.gl == HeadlessGl::Es3 ? " --gl es3" : " --gl legacy";
  text += " --crf " + CrfText(options.quality.crfTenths) + " --preset " + options.quality.preset;
  return text;
}

std::string PartLabelText(const PartLabel& label) {
  char head[160];
  std::snprintf(head, sizeof head, "%s%d/%d, frames %" PRId64 " to %" PRId64, kLabelStart,
                label.part.k, label.part.n, label.frames.first, label.frames.last);
  return head + std::string(kLabelCapture) + label.capture;
}

std::optional<PartLabel> ParsePartLabel(const std::string& text) {
  const size_t captureAt = text.find(kLabelCapture);
  if (!text.starts_with(kLabelStart) || captureAt == std::string::npos) return std::nullopt;
  PartLabel label;
  const std::string head = text.substr(0, captureAt);
  if (std::sscanf(head.c_str() + std::char_traits<char>::length(kLabelStart),
                  "%d/%d, frames %" SCNd64 " to %" SCNd64, &label.part.k, &label.part.n,
                  &label.frames.first, &label.frames.last) != 4)
    return std::nullopt;
  label.capture = text.substr(captureAt + std::char_traits<char>::length(kLabelCapture));
  // The head must be exactly what PartLabelText writes for these numbers.
  if (PartLabelText(label) != text) return std::nullopt;
  if (label.part.k < 1 || label.part.k > label.part.n || label.frames.Frames() < 1)
    return std::nullopt;
  return label;
}
