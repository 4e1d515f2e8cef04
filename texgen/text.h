// Text form of texture programs: a whole ProgramSet as operation lines under
// program headers, and the reader that turns such text back into a
// ProgramSet. The format is described at the top of text.cpp.
#pragma once

#include <string>
#include <string_view>

#include "texgen/texgen.h"

namespace texgen {

// The lines of one program, operationText of entries 0..count-1 (count
// clamped to 0..100), each followed by "\n". Nothing else.
std::string listProgram(const LayerProgram& program);

// All five programs, each under its "program N" header, readable by
// compilePrograms. An entry whose opcode has no operation is written
// noOperation(N). Where a line alone would not give the stored slots back
// exactly (a mandelBrot whose extents lose digits) an exact-slot note
// follows it.
std::string listPrograms(const ProgramSet& programs);

// Reads text into programs (all slots not named by a line are 0, entries
// above count are zero). Returns false with a message "line N: ..." in error
// and programs unchanged when the text is not valid.
bool compilePrograms(std::string_view text, ProgramSet& programs, std::string& error);

}  // namespace texgen
