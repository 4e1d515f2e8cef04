// The program's one random generator: the schedule, the light volume and the
// scenes all draw from it, in the order their code runs. Seeded from the tick
// count at start; tests seed it to replay a run.
#pragma once

#include <cstdint>

void SeedRandom(uint64_t seed);

// The generator's whole state: SeedRandom(RandomState()) later on replays the
// draws that followed this call, which is how a seek puts it back.
uint64_t RandomState();

// Uniform integer in 0..n-1; 0 when n <= 0 (never reached by the show).
int RandomInt(int n);
