/*
 * Raises glibc's mmap threshold to 64 MiB and its trim threshold to 256 MiB.
 */
#include "platform/linux/allocator.h"

#include <malloc.h>

void TuneAllocatorForSoftwareGl() {
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
}
