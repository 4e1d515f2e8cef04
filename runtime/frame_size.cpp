/*
 * Reads a frame size, given either by name or as WxH, and builds the texts that its error messages
 * quote.
 */
#include "runtime/frame_size.h"

#include <charconv>

namespace {

// Five digits at most: every allowed side has four.
constexpr size_t kMaxSideDigits = 5;

bool ReadSide(std::string_view digits, int& side) {
  // Only digits pass, so no sign or space gets through, and five digits stay far below int's
  // limit.
  if (digits.empty() || digits.size() > kMaxSideDigits ||
      digits.find_first_not_of("0123456789") != std::string_view::npos)
    return false;
  std::from_chars(digits.data(), digits.data() + digits.size(), side);
  return true;
}

}  // namespace

std::string SizeText(int width, int height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

std::string SizeNamesText() {
  std::string names;
  for (const NamedFrameSize& size : kFrameSizeNames)
    names += (names.empty() ? "" : ", ") + std::string(size.name);
  return names;
}

std::string ReadFrameSize(std::string_view text, int& width, int& height) {
  // Names are tried before the WxH form, so "4k" never reaches the digit parser.
  for (const NamedFrameSize& size : kFrameSizeNames) {
    if (text == size.name) {
      width = size.width;
      height = size.height;
      return {};
    }
  }
  // The text is split at the first 'x'. In "12x34x5" the height part "34x5" fails ReadSide.
  const size_t x = text.find('x');
  int w = 0, h = 0;
  if (x == std::string_view::npos || !ReadSide(text.substr(0, x), w) ||
      !ReadSide(text.substr(x + 1), h))
    return "expected WxH (as 1920x1080) or " + SizeNamesText();
  // The checks run in order: evenness, then the minimum, then the maximum. Width and height are
  // written only when every check passes.
  if (w % 2 || h % 2) return "width and height must be even";
  if (w < kMinFrameWidth || h < kMinFrameHeight)
    return "at least " + SizeText(kMinFrameWidth, kMinFrameHeight);
  if (w > kMaxFrameWidth || h > kMaxFrameHeight)
    return "at most " + SizeText(kMaxFrameWidth, kMaxFrameHeight);
  width = w;
  height = h;
  return {};
}
