#include "workbench/module/program_buffer.h"

#include <emscripten.h>

#include <algorithm>
#include <cstring>

namespace workbench {
namespace {

uint8_t Buffer[texgen::ProgramFileBytes];

}  // namespace

uint8_t* programBuffer() {
  return Buffer;
}

texgen::ProgramSet bufferedPrograms() {
  texgen::ProgramSet programs;
  texgen::decodeProgramFile(std::span<const uint8_t, texgen::ProgramFileBytes>(Buffer), programs);
  return programs;
}

void bufferPrograms(const texgen::ProgramSet& programs) {
  texgen::encodeProgramFile(programs, std::span<uint8_t, texgen::ProgramFileBytes>(Buffer));
}

}  // namespace workbench

extern "C" {

EMSCRIPTEN_KEEPALIVE uint8_t* wbProgramBuffer() {
  return workbench::programBuffer();
}

// Program p of the buffer into opcodes[100] and slots[100 x 10]; returns
// the number of entries that run (0 for a p outside 0..4).
EMSCRIPTEN_KEEPALIVE int32_t wbReadProgram(int32_t p, int32_t* opcodes, float* slots) {
  if (p < 0 || p >= texgen::ProgramCount) return 0;
  const texgen::LayerProgram program = workbench::bufferedPrograms()[p];
  const int32_t count = texgen::runnableCount(program);
  for (int32_t n = 0; n < count; ++n) {
    opcodes[n] = program.opcodes[n];
    std::memcpy(slots + n * texgen::SlotCount, program.params[n].slot.data(),
                sizeof(float) * texgen::SlotCount);
  }
  return count;
}

// Replaces program p of the buffer by count entries (at most 100); a p
// outside 0..4 changes nothing.
EMSCRIPTEN_KEEPALIVE void wbWriteProgram(int32_t p, int32_t count, const int32_t* opcodes,
                                         const float* slots) {
  if (p < 0 || p >= texgen::ProgramCount) return;
  texgen::ProgramSet programs = workbench::bufferedPrograms();
  texgen::LayerProgram& program = programs[p];
  program = {};
  program.count = std::clamp(count, 0, texgen::MaxOperations);
  for (int32_t n = 0; n < program.count; ++n) {
    program.opcodes[n] = opcodes[n];
    std::memcpy(program.params[n].slot.data(), slots + n * texgen::SlotCount,
                sizeof(float) * texgen::SlotCount);
  }
  workbench::bufferPrograms(programs);
}

}  // extern "C"
