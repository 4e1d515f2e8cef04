// The shared parser: how words become options and operands, and the message
// for each word it refuses.
#include "tools/common/arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace tools;

// Each entry is a long name, a short letter (0 for none) and whether it takes a value: -o and -q
// stand for --output and --quiet.
constexpr OptionSpec kSpecs[] = {
    {"--size", 0, true}, {"--raw", 0, false}, {"--output", 'o', true}, {"--quiet", 'q', false}};

struct Parse {
  std::vector<std::string> words;
  // Options that take no value show as "name=" with an empty value, e.g. "--quiet= ".
  std::string expected;  // options as name=value, then operands, space-separated; or the error
};

// Lists options in the order they were parsed, then operands in brackets, each followed by a
// space, so the expected text ends with a space.
std::string Flatten(const Arguments& arguments) {
  std::string text;
  for (const ParsedOption& option : arguments.options)
    text += std::string(option.name) + "=" + option.value + " ";
  for (const std::string& operand : arguments.operands) text += "[" + operand + "] ";
  return text;
}

void PrintTo(const Parse& c, std::ostream* os) {
  for (const std::string& word : c.words) *os << word << ' ';
}

class ParseTest : public testing::TestWithParam<Parse> {};

// The parser reports a refused word by throwing UsageError; the test turns its text into the
// result string.
TEST_P(ParseTest, SortsWordsOrSaysWhy) {
  std::string result;
  try {
    result = Flatten(ParseArguments(GetParam().words, kSpecs));
  } catch (const UsageError& error) {
    result = std::string("error: ") + error.what();
  }
  EXPECT_EQ(result, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, ParseTest,
                         testing::Values(Parse{{"a", "--size", "8x8", "b"}, "--size=8x8 [a] [b] "},
                                         Parse{{"--size=8x8", "a"}, "--size=8x8 [a] "},
                                         Parse{{"--size=", "a"}, "--size= [a] "},
                                         Parse{{"-o", "x.png", "-q"}, "--output=x.png --quiet= "},
                                         Parse{{"-ox.png"}, "--output=x.png "},
                                         Parse{{"-", "--raw", "-"}, "--raw= [-] [-] "},
                                         Parse{{"--", "-q", "--raw"}, "[-q] [--raw] "},
                                         Parse{{"--sizes", "8x8"}, "error: unknown option --sizes"},
                                         Parse{{"-x"}, "error: unknown option -x"},
                                         Parse{{"-qo"}, "error: --quiet takes no value"},
                                         Parse{{"--raw=yes"}, "error: --raw takes no value"},
                                         Parse{{"a", "--size"}, "error: --size needs a value"},
                                         Parse{{"-o"}, "error: --output needs a value"}));

struct Value {
  std::string text;
  std::string expected;  // the value, or the error
};

class WholeTest : public testing::TestWithParam<Value> {};

// The range 1 to 1000 includes both ends. Trailing letters, an empty text and a number too large
// for an int are all refused with the same message.
TEST_P(WholeTest, AcceptsOnlyWholeNumbersInRange) {
  std::string result;
  try {
    result = std::to_string(ParseWhole(ParsedOption{"--fps", GetParam().text}, 1, 1000));
  } catch (const UsageError& error) {
    result = error.what();
  }
  EXPECT_EQ(result, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WholeTest,
    testing::Values(Value{"1", "1"}, Value{"1000", "1000"},
                    Value{"0", "--fps 0: expected a whole number from 1 to 1000"},
                    Value{"1001", "--fps 1001: expected a whole number from 1 to 1000"},
                    Value{"30fps", "--fps 30fps: expected a whole number from 1 to 1000"},
                    Value{"", "--fps : expected a whole number from 1 to 1000"},
                    Value{"99999999999",
                          "--fps 99999999999: expected a whole number from 1 to 1000"}));

class SizeTest : public testing::TestWithParam<Value> {};

TEST_P(SizeTest, ReadsWidthByHeight) {
  std::string result;
  try {
    int width = 0, height = 0;
    // The 8192 passed here is the largest width or height allowed.
    ParseSize(ParsedOption{"--size", GetParam().text}, 8192, width, height);
    result = std::to_string(width) + "," + std::to_string(height);
  } catch (const UsageError& error) {
    result = error.what();
  }
  EXPECT_EQ(result, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SizeTest,
    testing::Values(Value{"256x128", "256,128"},
                    Value{"256", "--size 256: expected WxH, each from 1 to 8192"},
                    Value{"0x8", "--size 0x8: expected WxH, each from 1 to 8192"},
                    Value{"8x8x8", "--size 8x8x8: expected WxH, each from 1 to 8192"},
                    Value{"9000x8", "--size 9000x8: expected WxH, each from 1 to 8192"}));

}  // namespace
