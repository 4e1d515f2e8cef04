// The five programs, their editing calls and the dispatcher that runs an
// entry through its operation's descriptor.
#include <algorithm>

#include "texgen/operations.h"
#include "texgen/texgen.h"

namespace texgen {

ProgramSet ProgramStore{};

namespace {

bool validProgram(int32_t program) {
  return program >= 0 && program < ProgramCount;
}
bool validIndex(int32_t index) {
  return index >= 0 && index < MaxOperations;
}

}  // namespace

// [SECTION] Programs and the dispatcher

int32_t runnableCount(const LayerProgram& program) {
  return std::clamp(program.count, 0, MaxOperations);
}

void runOperation(int32_t opcode, const OpParams& params) {
  const OperationDescriptor* d = findOperation(opcode);
  if (d == nullptr || !layersAllocated()) return;
  for (std::size_t n = 0; n < d->argCount; ++n) {
    const ArgSpec& arg = d->args[n];
    if (arg.kind == ArgKind::Layer && !isLayerNumber(truncToInt32(params.slot[arg.slot]))) return;
  }
  d->invoke(d->args, params);
}

void addOperation(int32_t program, bool run, int32_t opcode, const OpParams& params,
                  int32_t index) {
  if (!validProgram(program)) return;
  LayerProgram& p = ProgramStore[program];
  if (index >= 0) {
    if (validIndex(index)) replaceOperation(program, index, opcode, params);
    return;
  }
  // A generator overwrites its whole layer, so what came before it is dead.
  if (clearsProgram(opcode)) p.count = 0;
  const int32_t at = runnableCount(p);
  if (at >= MaxOperations) return;  // full: the 101st entry is refused
  p.opcodes[at] = opcode;
  p.params[at] = params;
  p.count = at + 1;
  if (run) runOperation(opcode, params);
}

void removeLastOperation(int32_t program, bool rerun) {
  if (!validProgram(program)) return;
  LayerProgram& p = ProgramStore[program];
  p.count = runnableCount(p);
  if (p.count > 0) --p.count;
  if (!rerun) return;
  if (p.count > 0) {
    for (int32_t n = 0; n < p.count; ++n) runOperation(p.opcodes[n], p.params[n]);
  } else if (layersAllocated()) {
    colorLayer(program, 0, 0, 0);
  }
}

void replaceOperation(int32_t program, int32_t index, int32_t opcode, const OpParams& params) {
  if (!validProgram(program) || !validIndex(index)) return;
  ProgramStore[program].opcodes[index] = opcode;
  ProgramStore[program].params[index] = params;
}

}  // namespace texgen
