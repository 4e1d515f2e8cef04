// The numeric helpers every operation shares: cosine interpolation and
// sampling, HSV conversion, square roots and the byte stores.
#include <array>
#include <bit>
#include <cmath>

#include "texgen/texgen.h"

namespace texgen {

namespace {

float computeCosineWeight(float f) {
  // (1 - cos a) / 2 = sin^2(a / 2): in double it lies within 2^-50 of the
  // exact value, relatively; the extended formula lies within 2^-63 of it,
  // absolutely. f x pi is exact in both (24 x 24 bits).
  const double half = double(f) * SinglePi * 0.5;
  const double s = std::sin(half);
  const double w = s * s;
  return singleWhereSure(w, w * 0x1p-48 + 0x1p-61, [f] {
    return float((1.0L - std::cos(static_cast<long double>(f) * SinglePi)) * 0.5L);
  });
}

// Weights already computed, by the bits of their fraction: samplers that
// shift whole rows or columns meet the same few fractions again and again.
// Every entry starts as the weight of 0, which is 0. Single-threaded like
// the rest of the generator.
struct WeightMemo {
  uint32_t key = 0;
  float weight = 0;
};
std::array<WeightMemo, 4096> CosineWeights;

}  // namespace

float cosineWeight(float f) {
  const uint32_t key = std::bit_cast<uint32_t>(f);
  WeightMemo& memo = CosineWeights[(key * 2654435761u) >> 20];
  if (memo.key != key) memo = {key, computeCosineWeight(f)};
  return memo.weight;
}

uint8_t blendChannelExtended(uint8_t a, uint8_t b, uint8_t c, uint8_t d, const CornerWeights& w,
                             int32_t high) {
  // The products are exact in double (8 x 24 bits). When every partial sum
  // is exact in double too, the extended partial sums are those same
  // values, and the comparison needs no extended arithmetic (which some
  // targets only have in software).
  double p01 = 0, p012 = 0, sum4 = 0;
  if (high >= 0 && addedExactly(double(a) * w.w00, double(b) * w.w10, p01) &&
      addedExactly(p01, double(c) * w.w01, p012) && addedExactly(p012, double(d) * w.w11, sum4)) {
    return uint8_t(sum4 >= high ? high : high - 1);
  }
  const long double sum = static_cast<long double>(a) * w.w00 +
                          static_cast<long double>(b) * w.w10 +
                          static_cast<long double>(c) * w.w01 + static_cast<long double>(d) * w.w11;
  if (high < 0) return wrapToByte(sum);
  return uint8_t(sum >= high ? high : high - 1);  // the low 8 bits, as wrapToByte keeps them
}

Rgb cosineBlend(Rgb c00, Rgb c10, Rgb c01, Rgb c11, float wx, float wy) {
  return blendCorners(c00, c10, c01, c11,
                      cornerWeights(wx, complementWeight(wx), wy, complementWeight(wy)));
}

Rgb cosineInterpolate(Rgb c00, Rgb c10, Rgb c01, Rgb c11, float fx, float fy) {
  return cosineBlend(c00, c10, c01, c11, cosineWeight(fx), cosineWeight(fy));
}

Rgb sampleLayer(int32_t layer, float x, float y) {
  const int32_t ix = truncToInt32(x);
  const int32_t iy = truncToInt32(y);
  auto at = [&](int32_t px, int32_t py) {
    const uint8_t* p = pixelAt(layer, px, py);
    return Rgb{p[0], p[1], p[2]};
  };
  // ix + 1 in unsigned arithmetic: INT32_MAX wraps like the mask expects.
  const int32_t ix1 = int32_t(uint32_t(ix) + 1u);
  const int32_t iy1 = int32_t(uint32_t(iy) + 1u);
  // Inside the int32 range x - Trunc(x) is the fraction of x: exact in
  // double and a single already. Outside it the extended difference decides.
  auto fraction = [](float v, int32_t iv) {
    if (v >= -2147483648.0f && v < 2147483648.0f) return float(double(v) - iv);
    return float(static_cast<long double>(v) - iv);
  };
  const float fx = fraction(x, ix);
  const float fy = fraction(y, iy);
  return cosineInterpolate(at(ix, iy), at(ix1, iy), at(ix, iy1), at(ix1, iy1), fx, fy);
}

namespace {

// a - b for singles: exact in double unless their exponents lie far apart.
float singleDifference(float a, float b) {
  return singleNear(double(a) - b, [=] { return float(static_cast<long double>(a) - b); });
}

}  // namespace

void rgbToHsv(float r, float g, float b, float& h, float& s, float& v) {
  float max = g < r ? r : g;
  if (max < b) max = b;
  float min = g > r ? r : g;
  if (min > b) min = b;
  v = max;
  s = 0;
  if (max != 0) {
    s = singleNear((double(max) - min) / max,
                   [=] { return float((static_cast<long double>(max) - min) / max); });
  }
  if (s == 0) {
    h = -1;
    return;
  }
  const float d = singleDifference(max, min);
  const float rc = singleDifference(max, r);
  const float gc = singleDifference(max, g);
  const float bc = singleDifference(max, b);
  // rc, gc and bc lie in 0..d, so each quotient lies in -1..1 and the sums
  // with 2 and 4 cancel nothing: the relative bound holds for them too.
  if (r == max) {
    h = singleNear((double(bc) - gc) / d,
                   [=] { return float((static_cast<long double>(bc) - gc) / d); });
  } else if (g == max) {
    h = singleNear(2.0 + (double(rc) - bc) / d,
                   [=] { return float(2.0L + (static_cast<long double>(rc) - bc) / d); });
  } else {
    h = singleNear(4.0 + (double(gc) - rc) / d,
                   [=] { return float(4.0L + (static_cast<long double>(gc) - rc) / d); });
  }
  h = float(double(h) * 60.0);  // exact in double (24 x 6 bits)
  while (h < 0) h = singleSum(h, 360.0f);
  while (h >= 360) h = singleSum(h, -360.0f);
}

void hsvToRgb(float h, float s, float v, float& r, float& g, float& b) {
  // The hue wraps by steps of 360 (single). Below 2^26 each step is exact,
  // so the remainder (exact too) is where the steps arrive, short of the last
  // one of a negative hue, the same rounded addition as here, which may land
  // on 360 and step back to 0. Only the sign of a zero hue can differ, and
  // no sector reads it. Above 2^26 the steps would never finish.
  if (std::isfinite(h)) {
    h = std::fmod(h, 360.0f);
    if (h < 0) h = h + 360.0f;
    if (h >= 360) h = h - 360.0f;
  }
  if (s == 0) {
    r = g = b = v;
    return;
  }
  // 0.016666667L rounds to double within 2^-53 of itself: one more
  // rounding for the bound.
  const float hs = singleNear(double(h) * 0.016666667,
                              [=] { return float(static_cast<long double>(h) * 0.016666667L); });
  const float i = std::trunc(hs);
  const float f = float(double(hs) - i);  // the fraction of a single is exact
  // 1 - s and 1 - s f subtract exact values (s f is exact in double, 24 x
  // 24 bits): one rounding each, whatever cancels.
  const float p = singleNear((1.0 - s) * v, [=] { return float((1.0L - s) * v); });
  const float q = singleNear((1.0 - double(s) * f) * v,
                             [=] { return float((1.0L - static_cast<long double>(s) * f) * v); });
  // t = (1 - (1 - f) s) v, where 1 - (1 - f) s may cancel: the bound is
  // taken from the terms, not the result. With e = 2^-53 for each of the
  // four double roundings, the double lies within 2e (|w| + |u s|) |v| (to
  // first order) of the exact value, the extended one within 2^-63 times the
  // same, and 2^-50 covers both. Neither underflows double: |u s| >= 2^-173,
  // |w| >= 2^-53 unless 0.
  const double u = 1.0 - double(f);
  const double us = u * double(s);
  const double w = 1.0 - us;
  const float t =
      singleWhereSure(w * double(v), (std::fabs(w) + std::fabs(us)) * std::fabs(v) * 0x1p-50,
                      [=] { return float((1.0L - (1.0L - f) * s) * v); });
  // Sector 6 (h just below 360 rounding up) has f = 0 and reads like sector
  // 0; so does a NaN hue.
  switch (std::isfinite(i) ? int(i) : 0) {
    case 1:
      r = q, g = v, b = p;
      break;
    case 2:
      r = p, g = v, b = t;
      break;
    case 3:
      r = p, g = q, b = v;
      break;
    case 4:
      r = t, g = p, b = v;
      break;
    case 5:
      r = v, g = p, b = q;
      break;
    default:
      r = v, g = t, b = p;
      break;
  }
}

uint32_t intSqrt(uint32_t n) {
  if (n == 0) return 0;
  uint32_t g = n;
  uint32_t prev = 0;
  for (;;) {
    // The sum in 64 bits: for n = 2^32 - 1 a 32-bit sum wraps to 0 and the
    // next step would divide by zero. Every other n gives the same sequence.
    const uint32_t next = uint32_t((uint64_t(n / g) + g) / 2);
    if (uint32_t(prev - next) <= 1) return next;
    prev = next;
    g = next;
  }
}

float fastSqrt(float x) {
  const int32_t b = std::bit_cast<int32_t>(x);
  const int32_t shifted = int32_t(uint32_t(b) - 0x3F800000u) >> 1;  // 32-bit wrap, arithmetic shift
  return std::bit_cast<float>(uint32_t(shifted) + 0x3F800000u);
}

namespace {

// Trunc of an extended value below 2^52 in magnitude. A direct conversion
// switches the x87 rounding mode twice per value, which costs more than the
// arithmetic around it; the double nearest to v truncates to Trunc(v) or to
// one beside it, and an exact comparison settles which.
int64_t truncSmall(long double v) {
  int64_t n = int64_t(double(v));
  if (v >= 0 ? n > v : n < v) n += v >= 0 ? -1 : 1;
  return n;
}

bool isSmall(long double v) {
  return v > -0x1p52L && v < 0x1p52L;
}

}  // namespace

uint8_t clampToByte(long double v) {
  if (v < 0) return 0;
  if (v > 255) return 255;
  if (!(v <= 255)) return 0;  // NaN
  return uint8_t(truncSmall(v));
}

int32_t truncToInt32(long double v) {
  if (!(v > -2147483649.0L && v < 2147483648.0L)) return INT32_MIN;
  return int32_t(truncSmall(v));
}

uint8_t wrapToByte(long double v) {
  if (!(v > -9223372036854775808.0L && v < 9223372036854775808.0L)) return 0;
  if (isSmall(v)) return uint8_t(uint64_t(truncSmall(v)));
  return uint8_t(static_cast<uint64_t>(static_cast<int64_t>(v)));
}

}  // namespace texgen
