// The texture generator's own random numbers.
#include "texgen/texgen.h"

namespace texgen {

uint32_t RandomState = 0;

int32_t nextRandom() {
  RandomState *= 22695477u;
  return int32_t(RandomState >> 16);
}

}  // namespace texgen
