/*
 * Builds help text by appending to the caller's string: Paragraph and Describe write the indent or
 * the option, then Wrap adds the words, breaking lines at kHelpWidth.
 */
#include "tools/common/help_text.h"

#include <sstream>

namespace tools {

void Wrap(std::string& text, std::string_view words, size_t indent, size_t at) {
  std::istringstream stream{std::string(words)};
  size_t column = at;
  bool first = true;
  for (std::string word; stream >> word;) {
    // The first word of a call or of a new line is never moved, so a word longer than the line
    // overflows instead of breaking again.
    if (!first && column + 1 + word.size() > kHelpWidth) {
      text += "\n" + std::string(indent, ' ');
      column = indent;
      first = true;
    }
    if (!first) {
      text += ' ';
      ++column;
    }
    text += word;
    column += word.size();
    first = false;
  }
  text += '\n';
}

void Paragraph(std::string& text, std::string_view words, size_t indent) {
  text += std::string(indent, ' ');
  Wrap(text, words, indent, indent);
}

void Describe(std::string& text, std::string_view option, std::string_view description,
              size_t indent) {
  text += std::string(indent, ' ') + std::string(option);
  const size_t column = indent + option.size();
  // Example: indent 2 and "--fps N" end at column 9, so 11 spaces reach column 20; an option
  // ending at column 19 or later moves the description to the next line.
  if (column + 1 < kDescriptionColumn) {
    text += std::string(kDescriptionColumn - column, ' ');
  } else {
    text += "\n" + std::string(kDescriptionColumn, ' ');
  }
  Wrap(text, description, kDescriptionColumn, kDescriptionColumn);
}

}  // namespace tools
