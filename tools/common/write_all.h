// The one loop that writes a whole buffer to a descriptor, for files, pipes
// to child processes and the signal handler's line on standard error.
#pragma once

#include <cstdint>
#include <span>

namespace tools {

// Writes every byte, continuing writes that a signal interrupted or cut
// short; false with errno set otherwise (ENOSPC when the system took none of
// them). Uses write() alone, so the signal handler may call it as well.
bool WriteAll(int descriptor, std::span<const uint8_t> bytes);

}  // namespace tools
