// The layout of the tools' --help texts: paragraphs and option descriptions
// wrapped at kHelpWidth, the descriptions in a column beside their options.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tools {

inline constexpr size_t kHelpWidth = 78;
inline constexpr size_t kDescriptionColumn = 20;

// Appends words, wrapped, each line after the first indented by indent;
// the first goes on from column `at` of the line being written.
void Wrap(std::string& text, std::string_view words, size_t indent, size_t at);

// Appends words as a paragraph of their own, every line indented by indent.
void Paragraph(std::string& text, std::string_view words, size_t indent = 0);

// "  --fps N           frames per second...": the description beside its
// option, or on the next line when the option reaches the column.
void Describe(std::string& text, std::string_view option, std::string_view description,
              size_t indent = 2);

}  // namespace tools
