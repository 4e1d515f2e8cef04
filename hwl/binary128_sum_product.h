// The HWL decoder's extended arithmetic exactly as IEEE binary128 gives it,
// each operation rounded to 113 bits (to nearest even), then the result to
// a double, computed in doubles:
//   Binary128SumTimes      double((a + b) k)
//   Binary128Combination   double((x0 f0 + x1 f1 + ...) g), the f and g
//                          binary128 constants
// Where long double is binary128 (the WebAssembly build) that arithmetic is
// done in software and costs many times a double operation; the decoder
// takes these instead and falls back to long double only where they decline.
//
// How. The operands' products and sum are formed exactly or nearly so with
// error-free transforms (Knuth's sum, Dekker's product) as a double p and a
// small tail, r = p + tail rounded, with its exact remainder e. A bound is
// known for how far p + tail lies from the exact value and how far the
// binary128 result does (2^-112 of each operation's size). When e lies
// farther than both from the edges of r's rounding interval, every value
// within them rounds to r, the binary128 result among them. Declines,
// returning false: an operand that is not finite, an operand or a sum
// outside 2^-900 to 2^900 (the transforms stay clear of overflow and of
// subnormals), a sum that binary128 might round (the smaller operand below
// 2^-58 of the larger: their bits would span more than 113 places), a
// combination of zeros only, and a value nearer an edge than the bound.
// k must be positive, the factors' magnitudes from 2^-8 to 2^8.
//
// Limits: needs double arithmetic rounded to double at every operation,
// with no fused multiply-add contracted in (SSE2 and WebAssembly as
// compiled here; not the x87).
#pragma once

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace binary128_detail {

// a + b = s + e exactly.
inline void TwoSum(double a, double b, double& s, double& e) {
  s = a + b;
  const double bb = s - a;
  e = (a - (s - bb)) + (b - bb);
}

// x = high + low, each with at most 26 significant bits.
inline void Split(double x, double& high, double& low) {
  const double c = 134217729.0 * x;  // 2^27 + 1
  high = c - (c - x);
  low = x - high;
}

// a x b = p + e exactly.
inline void TwoProduct(double a, double b, double& p, double& e) {
  p = a * b;
  double ah, al, bh, bl;
  Split(a, ah, al);
  Split(b, bh, bl);
  e = ((ah * bh - p) + ah * bl + al * bh) + al * bl;
}

}  // namespace binary128_detail

// A binary128 constant as two doubles, high + low, within 2^-106 of it.
struct Binary128Factor {
  double high;
  double low;
};

template <class Binary128>
constexpr Binary128Factor SplitBinary128(Binary128 value) {
  const double high = static_cast<double>(value);
  return {high, static_cast<double>(value - high)};
}

namespace binary128_detail {

inline bool InRange(double x) {
  const double size = std::fabs(x);
  return size >= 0x1p-900 && size <= 0x1p900;
}

// r = p + tail rounded to a double when every value within margin of
// p + tail rounds to it too.
inline bool RoundClearOfEdges(double p, double tail, double margin, double& out) {
  double r, e;
  TwoSum(p, tail, r, e);
  // r's binade: 2^m <= |r| < 2^(m+1); its spacing is 2^(m-52) away from 0
  // and toward 0 too, except at 2^m itself, where it halves.
  const uint64_t bits = std::bit_cast<uint64_t>(r);
  const double binade = std::bit_cast<double>(bits & 0x7ff0000000000000u);
  const bool powerOfTwo = (bits & 0x000fffffffffffffu) == 0;
  const bool away = (e > 0) == (r > 0);
  const double halfStep = binade * (away || !powerOfTwo ? 0x1p-53 : 0x1p-54);
  if (!(std::fabs(e) < halfStep - margin)) return false;
  out = r;
  return true;
}

inline bool IsOne(const Binary128Factor& f) {
  return f.high == 1 && f.low == 0;
}

// x f = high + low within 2^-104 of |x f|; a factor of 1 costs nothing.
inline void Term(double x, const Binary128Factor& f, double& high, double& low) {
  if (IsOne(f)) {
    high = x;
    low = 0;
    return;
  }
  TwoProduct(x, f.high, high, low);
  low += x * f.low;
}

}  // namespace binary128_detail

inline bool Binary128SumTimes(double a, double b, double k, double& out) {
  using namespace binary128_detail;
  double s, es;
  TwoSum(a, b, s, es);
  if (s == 0) {  // a = -b (or both zero): exact, its sign as binary128 gives it
    out = s * k;
    return true;
  }
  if (!InRange(s)) return false;
  const double smaller = std::fmin(std::fabs(a), std::fabs(b));
  if (smaller != 0 && smaller < std::fmax(std::fabs(a), std::fabs(b)) * 0x1p-58) return false;
  // s k = p + ep exactly; the tail's one rounding is within 2^-104 of p.
  double p, ep;
  TwoProduct(s, k, p, ep);
  return RoundClearOfEdges(p, ep + es * k, std::fabs(p) * 0x1p-96, out);
}

// double(((x0 f0 + x1 f1) + ...) g) as binary128 evaluates it: each product
// and each sum rounded to 113 bits, then the result to a double. A factor
// of 1 stands for a term taken as it is, a negative one for a subtraction;
// g of 1 for no last product.
template <size_t N>
bool Binary128Combination(const double (&x)[N], const Binary128Factor (&f)[N],
                          const Binary128Factor& g, double& out) {
  using namespace binary128_detail;
  // Each x f as high + low within 2^-104 of |x f|; their sum s + low within
  // 2^-101 of the sum of the |x f|; times g, p + tail within 2^-99 of that
  // times |g|. Binary128's roundings stay within 2^-109 of it.
  double size = 0;
  for (size_t i = 0; i < N; ++i) {
    if (x[i] != 0 && !InRange(x[i])) return false;
    size += std::fabs(x[i] * f[i].high);
  }
  if (size == 0) return false;  // zeros only: left to binary128 for the sign
  double s, low;
  Term(x[0], f[0], s, low);
  for (size_t i = 1; i < N; ++i) {
    double h, l, e;
    Term(x[i], f[i], h, l);
    TwoSum(s, h, s, e);
    low += e + l;
  }
  if (!InRange(s)) return false;
  if (IsOne(g)) return RoundClearOfEdges(s, low, size * 0x1p-96, out);
  double p, ep;
  TwoProduct(s, g.high, p, ep);
  const double tail = ep + (low * g.high + s * g.low);
  return RoundClearOfEdges(p, tail, size * std::fabs(g.high) * 0x1p-96, out);
}
