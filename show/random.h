// The program's one random generator: the schedule, the light volume and the
// scenes all draw from it, in the order their code runs. Seeded from the tick
// count at start; tests seed it to replay a run.
#pragma once

#include <cstdint>

void SeedRandom(uint64_t seed);

// Uniform integer in 0..n-1; 0 when n <= 0 (never reached by the show).
int RandomInt(int n);
