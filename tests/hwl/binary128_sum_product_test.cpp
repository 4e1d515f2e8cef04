// Binary128SumTimes and Binary128BlendTimes against the compiler's own
// binary128 arithmetic: every result they give is the one binary128 gives,
// and they decline the values they cannot decide in doubles.
#include "hwl/binary128_sum_product.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "hwl/hwl_format.h"

namespace {

double Reference(double a, double b, double k) {
  return static_cast<double>((static_cast<__float128>(a) + b) * k);
}

// The blend's factors as the decoder has them where long double is binary128:
// the nearest binary128 values to 0.8 and 0.2, each one rounded quotient.
const __float128 kEight = static_cast<__float128>(4) / 5;
const __float128 kTwo = static_cast<__float128>(1) / 5;

double BlendReference(double a, double b, double k) {
  return static_cast<double>((a * kEight + b * kTwo) * k);
}

bool SameDouble(double a, double b) {
  return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

// Every decided value is binary128's; returns whether it decided.
bool CheckOne(double a, double b, double k) {
  double out = 0;
  const bool decided = Binary128SumTimes(a, b, k, out);
  if (decided) {
    EXPECT_TRUE(SameDouble(out, Reference(a, b, k)))
        << std::hexfloat << a << " + " << b << " times " << k << ": " << out << ", binary128 "
        << Reference(a, b, k);
  }
  return decided;
}

// Every decided blend is binary128's; returns whether it decided.
bool CheckBlend(double a, double b, double k) {
  const Binary128Factor factors[2] = {SplitBinary128(kEight), SplitBinary128(kTwo)};
  double out = 0;
  const bool decided = Binary128Combination({a, b}, factors, Binary128Factor{k, 0}, out);
  if (decided) {
    EXPECT_TRUE(SameDouble(out, BlendReference(a, b, k)))
        << std::hexfloat << "0.8 x " << a << " + 0.2 x " << b << " times " << k << ": " << out
        << ", binary128 " << BlendReference(a, b, k);
  }
  return decided;
}

// The colour conversion's green, y - 0.3 r - 0.11 b times 1.694915, with
// its constants rounded to binary128 as the decoder's literals are.
const __float128 kRedShare = static_cast<__float128>(3) / 10;
const __float128 kBlueShare = static_cast<__float128>(11) / 100;
const __float128 kGreenScale = static_cast<__float128>(1694915) / 1000000;

bool CheckGreen(double y, double r, double b) {
  const Binary128Factor factors[3] = {
      {1, 0}, SplitBinary128(-kRedShare), SplitBinary128(-kBlueShare)};
  const double reference = static_cast<double>(
      (static_cast<__float128>(y) - r * kRedShare - b * kBlueShare) * kGreenScale);
  double out = 0;
  const bool decided = Binary128Combination({y, r, b}, factors, SplitBinary128(kGreenScale), out);
  if (decided) {
    EXPECT_TRUE(SameDouble(out, reference))
        << std::hexfloat << "green of " << y << ", " << r << ", " << b << ": " << out
        << ", binary128 " << reference;
  }
  return decided;
}

TEST(Binary128SumTimes, DecidesEveryWaveletPairAsBinary128) {
  // Coefficients as the decoder has them: byte-sized integers over a band's
  // scale, and the sums of earlier passes, times the Haar factor.
  std::mt19937_64 random(12345);
  std::uniform_int_distribution<int> integer(-255, 255);
  std::uniform_real_distribution<double> scale(1.0 / 64, 64);
  std::uniform_real_distribution<double> value(-512, 512);
  for (int n = 0; n < 2000000; ++n) {
    const double lo = n % 2 ? integer(random) / scale(random) : value(random);
    const double d = n % 3 ? integer(random) / scale(random) : value(random) * 1e-3;
    ASSERT_TRUE(CheckOne(lo, d, kHwlHaarK)) << std::hexfloat << lo << ", " << d;
    // A blend may cancel to next to nothing (two zeros among them): binary128
    // then rounds what doubles cannot see.
    const double other = d * 7;
    const bool cancels =
        std::fabs(0.8 * lo + 0.2 * other) <= (std::fabs(lo) + std::fabs(other)) * 0x1p-40;
    ASSERT_TRUE(CheckBlend(lo, other, kHwlHaarK) || cancels)
        << std::hexfloat << lo << ", " << other;
  }
}

TEST(Binary128SumTimes, DecidesEveryGreenAsBinary128) {
  // Pixels as the colour conversion has them: brightness from 0 to 255,
  // red and blue around it. A green that cancels to next to nothing may be
  // declined.
  std::mt19937_64 random(2024);
  std::uniform_real_distribution<double> brightness(0, 255);
  std::uniform_real_distribution<double> colour(-100, 100);
  for (int n = 0; n < 1000000; ++n) {
    const double y = brightness(random);
    const double r = y + colour(random);
    const double b = y + colour(random);
    const bool cancels = std::fabs(y - 0.3 * r - 0.11 * b) <= 0x1p-30;
    ASSERT_TRUE(CheckGreen(y, r, b) || cancels) << std::hexfloat << y << ", " << r << ", " << b;
  }
}

TEST(Binary128SumTimes, AgreesAcrossBinadesAndFactors) {
  // Operands up to 70 binary places apart (binary128 rounds the sum beyond
  // about 60), of either sign, with a factor whose product is exact and one whose
  // product is not.
  std::mt19937_64 random(777);
  std::uniform_real_distribution<double> mantissa(1, 2);
  std::uniform_int_distribution<int> exponent(-40, 40);
  std::uniform_int_distribution<int> apart(0, 70);
  for (const double k : {kHwlHaarK, 1.0, 1.5, 0.1}) {
    for (int n = 0; n < 500000; ++n) {
      const int e = exponent(random);
      const double a = std::ldexp(mantissa(random), e) * (n % 2 ? 1 : -1);
      const double b = std::ldexp(mantissa(random), e - apart(random)) * (n % 5 ? 1 : -1);
      CheckOne(a, b, k);
      CheckOne(b, a, k);
      CheckBlend(a, b, k);
      CheckBlend(b, a, k);
      CheckGreen(a, b, a * 0.75);
      CheckGreen(b, a, -b);
    }
  }
}

TEST(Binary128SumTimes, DeclinesWhatDoublesCannotDecide) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    double a, b, k;
    bool decided;
  };
  const Case cases[] = {
      {"a tie between 1 and the next double", 1, 0x1p-53, 1, false},
      {"just above that tie", 1, 0x1p-53 + 0x1p-105, 1, false},
      {"clear of the tie", 1, 0x1p-53 + 0x1p-80, 1, true},
      {"a tie below a power of two, where the spacing halves", 1, -0x1p-54, 1, false},
      {"clear of it", 1, -0x1p-54 - 0x1p-80, 1, true},
      {"a sum binary128 rounds (70 places apart)", 1, 0x1p-70, 1, false},
      {"58 places apart, still exact", 1, 0x1p-58, kHwlHaarK, true},
      {"a sum of zero", 3, -3, kHwlHaarK, true},
      {"negative zeros", -0.0, -0.0, kHwlHaarK, true},
      {"beyond 2^900", 0x1p950, 1, kHwlHaarK, false},
      {"below 2^-900", 0x1p-950, 0, kHwlHaarK, false},
      {"infinite", kInf, 1, kHwlHaarK, false},
      {"not a number", kNan, 1, kHwlHaarK, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CheckOne(c.a, c.b, c.k), c.decided);
  }
}

TEST(Binary128SumTimes, BlendDeclinesWhatDoublesCannotDecide) {
  // 0.8 x 5 + 0.2 x -20 cancels to within the binary128 constants' rounding.
  struct Case {
    const char* what;
    double a, b;
    bool decided;
  };
  const Case cases[] = {
      {"two zeros", 0, -0.0, false},
      {"one zero", 0, 3, true},
      {"cancelling to nearly nothing", 5, -20, false},
      {"cancelling by half", 5, -10, true},
      {"beyond 2^900", 0x1p950, 1, false},
      {"not a number", std::numeric_limits<double>::quiet_NaN(), 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CheckBlend(c.a, c.b, kHwlHaarK), c.decided);
  }
}

}  // namespace
