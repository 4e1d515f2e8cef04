// The program the page hands the module: one program file image in the
// module's memory, which the page fills or reads before and after each call.
#pragma once

#include <cstdint>

#include "texgen/texgen.h"

namespace workbench {

uint8_t* programBuffer();
texgen::ProgramSet bufferedPrograms();
void bufferPrograms(const texgen::ProgramSet& programs);

}  // namespace workbench
