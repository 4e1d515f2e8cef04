#include "show/random.h"

#include "show/carried_state.h"

namespace {

// splitmix64: a full-period 64-bit generator with good statistics, small
// enough to read at a glance. State is one word.
uint64_t state = 0x853c49e6748fea9bULL;
const Carried carriedState(state);

uint64_t Next() {
  uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

}  // namespace

void SeedRandom(uint64_t seed) {
  state = seed;
}

uint64_t RandomState() {
  return state;
}

int RandomInt(int n) {
  if (n <= 0) return 0;
  // Rejection keeps the draw exactly uniform: values at or above the largest
  // multiple of n below 2^64 are drawn again.
  const uint64_t range = static_cast<uint64_t>(n);
  const uint64_t limit = UINT64_MAX - UINT64_MAX % range;
  uint64_t value;
  do value = Next();
  while (value >= limit);
  return static_cast<int>(value % range);
}
