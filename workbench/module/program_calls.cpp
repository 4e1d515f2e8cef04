// The program as the page edits it: checking an opened file, the text form
// both ways, one entry as a line and a line back into an entry. Every
// program the page takes in passes through the text form once, so that what
// it saves as text and as a file always agree.
#include <emscripten.h>

#include <cstring>
#include <string>

#include "texgen/operations.h"
#include "texgen/text.h"
#include "workbench/module/program_buffer.h"

using namespace texgen;

namespace {

// Text -> programs -> buffer; the error text or "".
std::string compileIntoBuffer(const std::string& text) {
  ProgramSet programs;
  std::string error;
  if (!compilePrograms(text, programs, error)) return error;
  workbench::bufferPrograms(programs);
  return {};
}

}  // namespace

extern "C" {

// Checks the buffer as an opened program file and, when sound, rewrites it
// as its own text form compiled back. Returns the fault or "".
EMSCRIPTEN_KEEPALIVE const char* wbCheckProgramFile() {
  static std::string result;
  const ProgramSet programs = workbench::bufferedPrograms();
  result = programFileFault(programs);
  if (result.empty()) result = compileIntoBuffer(listPrograms(programs));
  return result.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* wbListPrograms() {
  static std::string result;
  result = listPrograms(workbench::bufferedPrograms());
  return result.c_str();
}

// Text form into the buffer; "line N: ..." when it does not compile (the
// buffer is then unchanged).
EMSCRIPTEN_KEEPALIVE const char* wbCompilePrograms(const char* text) {
  static std::string result;
  result = compileIntoBuffer(text);
  return result.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* wbEntryText(int32_t opcode, const float* slots) {
  static std::string result;
  OpParams params;
  std::memcpy(params.slot.data(), slots, sizeof params.slot);
  result = operationText(opcode, params);
  return result.c_str();
}

// One operation line into *opcode and slots[10], read as the text form reads
// it. Returns the reason it cannot be read, or "".
EMSCRIPTEN_KEEPALIVE const char* wbEntryFromText(const char* line, int32_t* opcode, float* slots) {
  static std::string result;
  ProgramSet programs;
  result.clear();
  if (!compilePrograms("program 0\n" + std::string(line), programs, result)) {
    if (result.starts_with("line 2: ")) result.erase(0, 8);
    return result.c_str();
  }
  if (programs[0].count != 1) {
    result = "expected one operation";
    return result.c_str();
  }
  *opcode = programs[0].opcodes[0];
  std::memcpy(slots, programs[0].params[0].slot.data(), sizeof programs[0].params[0].slot);
  return result.c_str();
}

}  // extern "C"
