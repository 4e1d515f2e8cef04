// brdParticle: fixed-size particle storage shared by the scenes, one scene at
// a time. The buffer has no behaviour; each scene decides what the slots mean.
#pragma once

#include <cstdint>

struct Particle {
  float Slots[13];  // by convention 0..2 position, 3..5 offset/size/speed
  int32_t BirthMs;  // timeline millisecond of the last (re)spawn
};
static_assert(sizeof(Particle) == 56);

inline constexpr int kMaxParticles = 5000;

struct ParticleBuffer {
  int32_t Count;                      // particles in use: Items[1..Count]
  Particle Items[kMaxParticles + 1];  // entry 0 exists and is never used

  // A zero-filled buffer; more than 5000 is reported ("brdParticle",
  // "Too many Particles initialized").
  static ParticleBuffer* Create(int count);
  void Free();
};
