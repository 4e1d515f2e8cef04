// Which part of a capture spread over machines a run makes (parts.h).
#pragma once

#include <string>

inline constexpr int kMaxParts = 10000;

// Part k of n (1 <= k <= n); n == 0: the whole capture, not a part.
struct PartNumber {
  int k = 0;
  int n = 0;

  bool IsPart() const { return n > 0; }
  bool operator==(const PartNumber&) const = default;
};

// "K/N" with 1 <= K <= N <= kMaxParts; UsageError naming the option otherwise.
PartNumber ParsePartNumber(const std::string& option, const std::string& text);
