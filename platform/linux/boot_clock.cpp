/*
 * Reads CLOCK_BOOTTIME and folds it into a 32-bit millisecond count.
 */
#include "platform/linux/boot_clock.h"

#include <time.h>

uint32_t MillisecondsSinceBoot() {
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  // Computed in 64 bits, so multiplying the seconds by 1000 does not overflow; nanoseconds are
  // truncated.
  const uint64_t milliseconds =
      static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_nsec) / 1000000;
  return static_cast<uint32_t>(milliseconds);  // modulo 2^32
}
