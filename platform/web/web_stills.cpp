/*
 * Parses the stills' query values into a StillRequest. Each reader returns an empty string on
 * success, or a refusal that quotes the option's name and value. Numbers go through ReadWhole,
 * which accepts only text that parses whole as a number within bounds, and the size goes through
 * the capture's ReadFrameSize. ReadStillMoments divides the memory budget by StillBytes of the
 * request, then reads the comma-separated moments and sorts them.
 */
#include "platform/web/web_stills.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <limits>

#include "runtime/frame_clock.h"
#include "runtime/frame_loop.h"
#include "runtime/frame_size.h"

namespace {

// A value as a refusal quotes it: cut after kShownBytes (never inside a
// UTF-8 sequence) so that a pasted page of digits stays one line.
constexpr size_t kShownBytes = 48;

std::string Refusal(const char* name, std::string_view text, const std::string& reason) {
  std::string shown(text);
  if (text.size() > kShownBytes) {
    size_t cut = kShownBytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    shown = std::string(text.substr(0, cut)) + "...";
  }
  return std::string("?") + name + "=" + shown + ": " + reason;
}

// text as a whole number in [low, high], as the capture reads its options'
// numbers: decimal digits only.
template <typename Integer>
std::string ReadWhole(const char* name, std::string_view text, Integer low, Integer high,
                      Integer& value, const char* unit = "a whole number") {
  Integer read{};
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, read);
  // This refuses empty text, text that fails to parse or overflows Integer, trailing characters
  // (stop short of end, as in "12x"), and values outside [low, high].
  if (text.empty() || error != std::errc() || stop != end || read < low || read > high) {
    return Refusal(name, text,
                   std::string("expected ") + unit + " from " + std::to_string(low) + " to " +
                       std::to_string(high));
  }
  value = read;
  return {};
}

std::string Megabytes(int64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f MB", static_cast<double>(bytes) / (1 << 20));
  return text;
}

}  // namespace

std::string ReadStillSize(std::string_view text, StillRequest& request) {
  const std::string fault = ReadFrameSize(text, request.width, request.height);
  return fault.empty() ? fault : Refusal("size", text, fault);
}

std::string ReadStillSeed(std::string_view text, StillRequest& request) {
  return ReadWhole<uint64_t>("seed", text, 0, std::numeric_limits<uint64_t>::max(), request.seed);
}

std::string ReadStillFps(std::string_view text, StillRequest& request) {
  return ReadWhole("fps", text, 1, kMaxFps, request.fps);
}

int64_t StillBytes(const StillRequest& request) {
  return int64_t{request.width} * request.height * 4;
}

std::string ReadStillMoments(std::string_view text, StillRequest& request) {
  const std::string_view all = text;
  // For example, an 800x600 still is 1,920,000 bytes, so 512 MB allows 279 stills.
  const int64_t most = kStillsMemoryBytes / StillBytes(request);
  std::vector<int32_t> moments;
  for (;;) {
    const size_t comma = text.find(',');
    int32_t ms = 0;
    const std::string fault =
        ReadWhole<int32_t>("at", text.substr(0, comma), 0, kShowEndMs, ms, "milliseconds");
    if (!fault.empty()) return fault;
    // The check runs after a moment parses and before it is kept, so the refusal comes on the
    // first moment beyond the limit.
    if (static_cast<int64_t>(moments.size()) == most) {
      return Refusal("at", all,
                     "more than " + std::to_string(most) + " stills of " +
                         std::to_string(request.width) + "x" + std::to_string(request.height) +
                         "; the page keeps at most " + Megabytes(kStillsMemoryBytes) +
                         " of stills");
    }
    moments.push_back(ms);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  // Sorting gives the ascending order that StillRequest promises; duplicate moments are kept.
  std::sort(moments.begin(), moments.end());
  request.moments = std::move(moments);
  return {};
}
