// The one command-line parser of the tools. A tool declares its options in a
// table; ParseArguments sorts the words into options and operands:
//
//   --name value, --name=value   an option with a value
//   -x value, -xvalue            the same by its letter, where it has one
//   --flag, -f                   an option without one
//   -                            an operand: standard input or output
//   --                           every later word is an operand
//
// Any other word starting with '-' is an unknown option. -h/--help and
// --version are handled before a tool parses (tools/common/tool_main.h).
// Problems throw UsageError with a one-line message.
#pragma once

#include <charconv>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/shown_word.h"
#include "tools/common/tool_main.h"

namespace tools {

struct OptionSpec {
  std::string_view name;  // "--levels"
  char letter = 0;        // 'q' for -q; 0 for none
  bool takesValue = false;
};

struct ParsedOption {
  std::string_view name;  // the long name, however it was written
  std::string value;      // empty for an option without a value
};

struct Arguments {
  std::vector<ParsedOption> options;  // in the order given
  std::vector<std::string> operands;

  bool Has(std::string_view name) const;
};

// A word of the command line as a message quotes it (base/shown_word.h).
using ::kShownWordBytes;
using ::Shown;

// UsageError for a first word that names no command: "unknown option -x",
// or "unknown command x (commands)".
[[noreturn]] void RefuseCommand(const std::string& word, const char* commands);

Arguments ParseArguments(std::span<const std::string> words, std::span<const OptionSpec> specs);

// UsageError "what" unless there are exactly count operands.
void ExpectOperands(const Arguments& arguments, size_t count, const std::string& what);

// The option's value as a whole number in [low, high], or UsageError
// "--fps 0: expected a whole number from 1 to 1000" (unit replaces "a whole
// number").
template <typename Integer>
Integer ParseWhole(const ParsedOption& option, Integer low, Integer high,
                   const char* unit = "a whole number") {
  const std::string& text = option.value;
  Integer value{};
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end || value < low || value > high) {
    throw UsageError(std::string(option.name) + " " + Shown(text) + ": expected " + unit +
                     " from " + std::to_string(low) + " to " + std::to_string(high));
  }
  return value;
}

// A decimal number of at least low, or UsageError.
double ParseReal(const ParsedOption& option, double low);

// "WxH" with both sides in [1, max]; UsageError otherwise.
void ParseSize(const ParsedOption& option, int max, int& width, int& height);

}  // namespace tools
