// The moment the native show starts at, for the people who make it:
// QUILLHAVEN_FROM=MS in the environment, in milliseconds of the show, starts
// music and picture there. Unset or empty, the show starts at its beginning.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

inline constexpr const char* kStartMomentVariable = "QUILLHAVEN_FROM";

// The moment text names: whole milliseconds from 0 to kShowEndMs, digits
// only; null for anything else (signs, spaces, fractions, numbers past the
// show's end).
std::optional<int32_t> ParseStartMoment(const std::string& text);

// The moment the environment asks for, 0 when it asks for none. A value
// that is not a moment of the show ends the process with one line on
// standard error naming the variable and the accepted range, and status 1,
// before anything of the show has started.
int32_t StartMomentFromEnvironment();
