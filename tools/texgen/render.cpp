/*
 * Renders a program set into an RGB picture through texgen's shared layer state. RenderPrograms
 * counts the runnable operations, sets up the layers, copies the programs into ProgramStore and
 * runs them, reporting each operation to Progress. It then copies the output layer's bytes out and
 * frees the layers, so this order must hold. Progress writes to standard error, rewriting one line
 * on a terminal and printing a line per operation elsewhere.
 */
#include "tools/texgen/render.h"

#include <cstdio>

#ifdef _WIN32
#include <io.h>
#define QH_ISATTY _isatty
#else
#include <unistd.h>
#define QH_ISATTY isatty
#endif

#include "texgen/operations.h"

using namespace texgen;

namespace {

bool IsPowerOfTwoSide(int side) {
  // side & (side - 1) clears the lowest set bit, so it is zero only for powers of two: 8 & 7 is 0,
  // but 12 & 11 is 8.
  return side >= 2 && side <= MaxLayerSize && (side & (side - 1)) == 0;
}

// One line per operation, rewritten in place on a terminal.
class Progress {
 public:
  Progress(int total, int width, int height, bool enabled)
      : total_(total),
        width_(width),
        height_(height),
        enabled_(enabled && total > 0),
        terminal_(QH_ISATTY(2) != 0) {}

  void Operation(int done, int32_t opcode) {
    if (!enabled_) return;
    const OperationDescriptor* d = findOperation(opcode);
    std::fprintf(stderr, "%stexgen: rendering %dx%d: operation %d of %d (%s)%s",
                 terminal_ ? "\r\033[K" : "", width_, height_, done, total_,
                 d ? d->name : "no operation", terminal_ ? "" : "\n");
  }

  ~Progress() {
    if (enabled_ && terminal_) std::fputc('\n', stderr);
  }

 private:
  int total_, width_, height_;
  bool enabled_, terminal_;
};

}  // namespace

bool IsPowerOfTwoSize(int width, int height) {
  return IsPowerOfTwoSide(width) && IsPowerOfTwoSide(height);
}

// The same steps as renderTextureFile, with the progress shown between the
// operations.
tools::Picture RenderPrograms(const ProgramSet& programs, int width, int height,
                              bool showProgress) {
  int total = 0;
  for (const LayerProgram& program : programs) total += runnableCount(program);
  Progress progress(total, width, height,
                    showProgress && int64_t{width} * height >= kProgressPixels);
  initLayers(width, height);
  ProgramStore = programs;
  int done = 0;
  runProgramStore([&](int32_t program, int32_t entry) {
    progress.Operation(++done, ProgramStore[program].opcodes[entry]);
    return true;
  });
  tools::Picture picture;
  picture.Width = width;
  picture.Height = height;
  picture.Channels = 3;
  const uint8_t* rgb = layerData(OutputLayer);
  picture.Samples.assign(rgb, rgb + layerBytes());
  freeLayers();
  return picture;
}
