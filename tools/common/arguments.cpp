/*
 * Parses a tool's command-line words against a list of option specs into operands and options,
 * then checks option values as numbers or sizes. ParseArguments runs first; ExpectOperands,
 * ParseReal and ParseSize read its result. Each failure throws UsageError with a message naming
 * the word at fault. A lone "-" is an operand and "--" makes every later word one.
 */
#include "tools/common/arguments.h"

#include <cstdio>
#include <cstdlib>

namespace tools {
namespace {

// Compares each spec's name with the whole word up to any '=', leading dashes included; null when
// none matches.
const OptionSpec* FindLong(std::span<const OptionSpec> specs, std::string_view name) {
  for (const OptionSpec& option : specs)
    if (option.name == name) return &option;
  return nullptr;
}

// A spec with letter 0 has no short form, so no word matches it here.
const OptionSpec* FindLetter(std::span<const OptionSpec> specs, char letter) {
  for (const OptionSpec& option : specs)
    if (option.letter != 0 && option.letter == letter) return &option;
  return nullptr;
}

}  // namespace

void RefuseCommand(const std::string& word, const char* commands) {
  if (word.starts_with("-")) throw UsageError("unknown option " + Shown(word));
  throw UsageError("unknown command " + Shown(word) + " (" + commands + ")");
}

bool Arguments::Has(std::string_view name) const {
  for (const ParsedOption& option : options)
    if (option.name == name) return true;
  return false;
}

Arguments ParseArguments(std::span<const std::string> words, std::span<const OptionSpec> specs) {
  Arguments arguments;
  bool operandsOnly = false;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (operandsOnly || word == "-" || !word.starts_with("-")) {
      arguments.operands.push_back(word);
      continue;
    }
    if (word == "--") {
      operandsOnly = true;
      continue;
    }
    const OptionSpec* option = nullptr;
    std::string value;
    bool attached = false;  // the value came in the same word
    if (word.starts_with("--")) {
      const size_t equals = word.find('=');
      option = FindLong(specs, std::string_view(word).substr(0, equals));
      if (option && equals != std::string::npos) {
        value = word.substr(equals + 1);
        attached = true;
      }
    } else {
      // Only the letter after the dash is looked up and the rest of the word becomes its value, so
      // "-ab" with a flag -a throws "takes no value" rather than meaning -a -b.
      option = FindLetter(specs, word[1]);
      if (option && word.size() > 2) {
        value = word.substr(2);
        attached = true;
      }
    }
    if (!option) throw UsageError("unknown option " + Shown(word));
    if (!option->takesValue && attached) {
      throw UsageError(std::string(option->name) + " takes no value");
    }
    // Example: for a spec taking a value, "-o" "out" gives value "out" and skips that word; "-o"
    // as the last word throws "needs a value".
    if (option->takesValue && !attached) {
      if (i + 1 >= words.size()) throw UsageError(std::string(option->name) + " needs a value");
      value = words[++i];
    }
    arguments.options.push_back({option->name, std::move(value)});
  }
  return arguments;
}

void ExpectOperands(const Arguments& arguments, size_t count, const std::string& what) {
  if (arguments.operands.size() != count) throw UsageError(what);
}

double ParseReal(const ParsedOption& option, double low) {
  const char* text = option.value.c_str();
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  // The whole text must be a number, and !(value >= low) also refuses NaN; with low 0.5, "0.25"
  // throws.
  if (end == text || *end != '\0' || !(value >= low)) {
    char bound[32];
    std::snprintf(bound, sizeof bound, "%g", low);
    throw UsageError(std::string(option.name) + " " + Shown(option.value) +
                     ": expected a number of at least " + bound);
  }
  return value;
}

void ParseSize(const ParsedOption& option, int max, int& width, int& height) {
  const std::string& text = option.value;
  const size_t x = text.find('x');
  // Split at the first 'x'; with none the height text is empty, so "640" fails, as does "640x".
  const ParsedOption sides[2] = {{option.name, text.substr(0, x)},
                                 {option.name, x == std::string::npos ? "" : text.substr(x + 1)}};
  try {
    width = ParseWhole(sides[0], 1, max);
    height = ParseWhole(sides[1], 1, max);
  } catch (const UsageError&) {
    throw UsageError(std::string(option.name) + " " + Shown(text) +
                     ": expected WxH, each from 1 to " + std::to_string(max));
  }
}

}  // namespace tools
