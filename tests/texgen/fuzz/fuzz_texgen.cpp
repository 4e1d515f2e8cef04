// libFuzzer target over program files and program texts.
#include "tests/texgen/fuzz/fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  texgen::FuzzOne(data, size);
  return 0;
}
