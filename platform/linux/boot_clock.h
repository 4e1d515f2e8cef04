// The Linux tick count behind Platform::TickCount.
#pragma once

#include <cstdint>

// Milliseconds since the system started, read from the kernel's boot clock,
// which keeps counting through suspend as the Windows tick count does. Valid
// from the first instruction of main, before SDL or any other library is
// initialised, so each start of the program reads a different value. Wraps
// after 49.7 days, like the Windows count.
uint32_t MillisecondsSinceBoot();
