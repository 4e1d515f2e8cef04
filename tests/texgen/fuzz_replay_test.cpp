// Every input the fuzz target has kept runs clean under the unit (and
// sanitizer) build.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "tests/texgen/fuzz/fuzz_entry.h"

namespace texgen {
namespace {

TEST(FuzzFixtures, KeptInputsRunClean) {
  const auto dir = std::filesystem::path(QUILLHAVEN_SOURCE_DIR) / "tests/texgen/fixtures/fuzz";
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::ifstream file(entry.path(), std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), {});
    SCOPED_TRACE(entry.path().filename().string());
    FuzzOne(bytes.data(), bytes.size());
    EXPECT_FALSE(layersAllocated());
    ++files;
  }
  EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace texgen
