// One fuzz input through the generator: the libFuzzer target and the replay
// test of kept inputs share it.
//
// Input: byte 0 chooses the mode, byte 1 the layer size; the rest is
//   - mode even: a program file image (zero-padded or cut to 22020 bytes),
//     rendered, and its text listed, compiled back and compared;
//   - mode odd: program text, compiled and, when valid, run.
// Any read or write outside the store and the layers shows under the
// sanitizers; a text round trip that loses an entry aborts.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "texgen/operations.h"
#include "texgen/texgen.h"
#include "texgen/text.h"

namespace texgen {

inline void FuzzOne(const uint8_t* data, std::size_t size) {
  if (size < 2) return;
  const bool text = data[0] & 1;
  // 2 x 2 up to 64 x 32: small enough to run hundreds of entries quickly.
  const int width = 2 << (data[1] % 6);
  const int height = 2 << (data[1] / 6 % 5);
  data += 2;
  size -= 2;

  auto programs = std::make_unique<ProgramSet>();
  if (text) {
    std::string error;
    if (!compilePrograms(std::string_view(reinterpret_cast<const char*>(data), size), *programs,
                         error)) {
      return;
    }
  } else {
    std::array<uint8_t, ProgramFileBytes> image{};
    std::copy_n(data, std::min(size, image.size()), image.begin());
    decodeProgramFile(image, *programs);
    auto back = std::make_unique<ProgramSet>();
    std::string error;
    if (!compilePrograms(listPrograms(*programs), *back, error)) std::abort();
    for (int p = 0; p < ProgramCount; ++p) {
      const int32_t count = runnableCount((*programs)[p]);
      if ((*back)[p].count != count) std::abort();
      for (int32_t n = 0; n < count; ++n) {
        if (operationText((*programs)[p].opcodes[n], (*programs)[p].params[n]) !=
            operationText((*back)[p].opcodes[n], (*back)[p].params[n])) {
          std::abort();
        }
      }
    }
  }
  if (!initLayers(width, height)) std::abort();
  ProgramStore = *programs;
  RandomState = 0;
  runProgramStore();
  freeLayers();
}

}  // namespace texgen
