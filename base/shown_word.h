// A word of the user's input as a message quotes it: a word longer than
// kShownWordBytes is cut there and ends in "...", so that one message stays
// one line a user can read, whatever was pasted or read from a file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr std::size_t kShownWordBytes = 48;

inline std::string Shown(std::string_view word) {
  if (word.size() <= kShownWordBytes) return std::string(word);
  std::size_t cut = kShownWordBytes;
  // Never inside a UTF-8 sequence.
  while (cut > 0 && (static_cast<unsigned char>(word[cut]) & 0xC0) == 0x80) --cut;
  return std::string(word.substr(0, cut)) + "...";
}
