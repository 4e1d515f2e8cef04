// A whole MP4 against the ways a file can be left unfinished.
#include "tools/capture/mp4_check.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <ostream>
#include <string>

namespace {

// A box of the given type with size bytes in all (its header included);
// bigSize writes the size in the 64-bit form.
std::string Box(const char* type, uint64_t size, bool bigSize = false) {
  std::string box;
  // A header is 8 bytes (32-bit size, then the four-character type), or 16 bytes when a 64-bit
  // size follows the type.
  const uint64_t header = bigSize ? 16 : 8;
  // In the 64-bit form, the 32-bit size field holds 1.
  const uint32_t small = bigSize ? 1 : static_cast<uint32_t>(size);
  // The size is written most significant byte first.
  for (int shift = 24; shift >= 0; shift -= 8) box += static_cast<char>(small >> shift);
  box += type;
  if (bigSize) {
    for (int shift = 56; shift >= 0; shift -= 8) box += static_cast<char>(size >> shift);
  }
  // Pads with 'x' so the box spans size bytes in all. When size is at most the header, only the
  // header is written: Box("mdat", 0) is 8 bytes, and a size of 0 means a box that runs to the end
  // of the file.
  box.append(size > header ? size - header : 0, 'x');
  return box;
}

// problem is a phrase the reported problem must contain, not the whole message.
struct Mp4Case {
  const char* name;
  std::string bytes;
  const char* problem;  // "" for a whole file
};

void PrintTo(const Mp4Case& c, std::ostream* os) {
  *os << c.name;
}

class Mp4CheckTest : public testing::TestWithParam<Mp4Case> {};

TEST_P(Mp4CheckTest, FindsWhatIsMissing) {
  // The bytes go into a temporary file and are flushed before Mp4Problem reads them through the
  // descriptor, so it sees all of them.
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  const std::string& bytes = GetParam().bytes;
  ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
  std::fflush(file);
  const std::string problem = Mp4Problem(fileno(file));
  std::fclose(file);
  if (*GetParam().problem == '\0') {
    EXPECT_EQ(problem, "");
  } else {
    EXPECT_NE(problem.find(GetParam().problem), std::string::npos) << problem;
  }
}

// The 32-byte file type box that every case except not_mp4 starts with.
const std::string kHead = Box("ftyp", 32);

// index_cut keeps 200 of moov's 500 bytes. header_cut leaves 2 bytes, fewer than a header needs.
// size_below_header declares a size of 4, smaller than its own 8-byte header.
INSTANTIATE_TEST_SUITE_P(
    Table, Mp4CheckTest,
    testing::Values(
        Mp4Case{"index_first", kHead + Box("moov", 500) + Box("mdat", 4000), ""},
        Mp4Case{"index_last", kHead + Box("mdat", 4000) + Box("moov", 500), ""},
        Mp4Case{"large_media", kHead + Box("moov", 100) + Box("mdat", 300, true), ""},
        Mp4Case{"media_to_the_end", kHead + Box("moov", 100) + Box("mdat", 0) + "rest", ""},
        Mp4Case{"empty", "", "is empty"},
        Mp4Case{"no_index", kHead + Box("mdat", 4000), "has no index"},
        Mp4Case{"no_media", kHead + Box("moov", 500), "has no media"},
        Mp4Case{"index_cut", kHead + Box("mdat", 4000) + Box("moov", 500).substr(0, 200),
                "cut short inside its 'moov' box"},
        Mp4Case{"header_cut", kHead + Box("mdat", 4000) + std::string(2, '\0'),
                "ends inside a box header"},
        Mp4Case{"not_mp4", Box("RIFF", 100), "does not start with a file type box"},
        Mp4Case{"size_below_header", kHead + std::string("\0\0\0\4mdat", 8),
                "box of impossible size"}),
    [](const testing::TestParamInfo<Mp4Case>& info) { return info.param.name; });

}  // namespace
