// Rendering the buffered program into the six layers, whole or up to one
// entry, as texgen render runs a program file: initLayers, then every entry
// of programs 0..4 in order through the dispatcher.
#include <emscripten.h>

#include "texgen/texgen.h"
#include "workbench/module/program_buffer.h"

using namespace texgen;

extern "C" {

// Runs the buffered programs on width x height layers and stops after entry
// stopEntry of program stopProgram, or before that program when stopEntry is
// negative (a stopProgram outside 0..4 runs all).
// Returns 0 when the size is refused. The layers stay until the next call.
EMSCRIPTEN_KEEPALIVE int wbRender(int32_t width, int32_t height, int32_t stopProgram,
                                  int32_t stopEntry) {
  const ProgramSet programs = workbench::bufferedPrograms();
  if (!initLayers(width, height)) return 0;
  ProgramStore = programs;
  const bool whole = stopProgram < 0 || stopProgram >= ProgramCount;
  runProgramStore([&](int32_t program, int32_t entry) {
    return whole || program < stopProgram || (program == stopProgram && entry <= stopEntry);
  });
  return 1;
}

// Layer n of the last render, R, G, B per pixel, row 0 first.
EMSCRIPTEN_KEEPALIVE const uint8_t* wbLayer(int32_t n) {
  return layerData(n);
}

}  // extern "C"
