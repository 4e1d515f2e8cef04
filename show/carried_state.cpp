#include "show/carried_state.h"

#include <vector>

namespace {

// Function-local, so that it exists before the first registration whatever
// the order the program's files are initialised in.
std::vector<CarriedBytes>& Registry() {
  static std::vector<CarriedBytes> registry;
  return registry;
}

}  // namespace

Carried::Carried(void* at, size_t size) {
  Registry().push_back({at, size});
}

std::span<const CarriedBytes> CarriedStatics() {
  return Registry();
}
