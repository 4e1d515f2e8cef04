// glibc allocator settings for running on Mesa's software rasteriser.
#pragma once

// llvmpipe frees and maps its large buffers again every frame; with glibc's
// default thresholds each of those is an mmap/munmap pair and a trim, which
// cost about two thirds of the frame time of a busy frame (bench/window
// measures it). Raising the mmap and trim thresholds keeps the memory in the
// heap for reuse. Call first thing in main, before any large allocation.
void TuneAllocatorForSoftwareGl();
