#include "tests/support/allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<size_t> allocations{0};
std::atomic<size_t> allocatedBytes{0};
}  // namespace

size_t AllocationCount() {
  return allocations.load();
}

size_t AllocatedBytes() {
  return allocatedBytes.load();
}

// The counting allocator hands out malloc blocks, so its deletes free them;
// the compiler cannot see that the two are paired.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  allocatedBytes.fetch_add(size, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, size_t) noexcept {
  std::free(p);
}

// The array forms too: the standard library's pass to the forms above, but a
// sanitizer's runtime replaces them with its own, which would not count.
void* operator new[](size_t size) {
  return operator new(size);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p, size_t) noexcept {
  std::free(p);
}
