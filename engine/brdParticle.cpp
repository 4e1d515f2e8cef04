#include "engine/brdParticle.h"

#include "engine/brdWinAPI.h"

ParticleBuffer* ParticleBuffer::Create(int count) {
  // Value-initialised: every slot 0.0 and every BirthMs 0, which scenes rely
  // on for the slots they never write.
  ParticleBuffer* buffer = new ParticleBuffer{};
  if (count > kMaxParticles) ReportError("brdParticle", "Too many Particles initialized");
  buffer->Count = count;
  return buffer;
}

void ParticleBuffer::Free() {
  delete this;
}
