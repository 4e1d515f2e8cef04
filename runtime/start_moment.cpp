/*
 * Turns the start-moment environment variable into milliseconds of the show. It accepts digits
 * only, at most six of them, and no value past kShowEndMs. Any other non-empty value ends the
 * process.
 */
#include "runtime/start_moment.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "show/segments.h"

std::optional<int32_t> ParseStartMoment(const std::string& text) {
  // More digits than the end's can only be past it (or overflow).
  constexpr size_t kMostDigits = 6;
  if (text.empty() || text.size() > kMostDigits ||
      !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); })) {
    return std::nullopt;
  }
  // At most six digits (999999), so stol cannot overflow. Leading zeros count toward the six:
  // "0001000" is rejected, though it names 1000.
  const int32_t ms = static_cast<int32_t>(std::stol(text));
  if (ms > kShowEndMs) return std::nullopt;
  return ms;
}

int32_t StartMomentFromEnvironment() {
  const char* value = std::getenv(kStartMomentVariable);
  // Unset and empty both mean the beginning.
  if (!value || !*value) return 0;
  if (const std::optional<int32_t> ms = ParseStartMoment(value)) return *ms;
  std::fprintf(stderr, "%s=%s: not a moment of the show (whole milliseconds from 0 to %d)\n",
               kStartMomentVariable, value, static_cast<int>(kShowEndMs));
  std::fflush(stderr);
  std::exit(1);
}
