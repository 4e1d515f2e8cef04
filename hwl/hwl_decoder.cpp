#include "hwl/hwl_decoder.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/two_threads.h"
#include "hwl/binary128_sum_product.h"

namespace {

constexpr bool kLongDoubleIsBinary128 = std::numeric_limits<long double>::digits == 113;

// [SECTION] Header checks

int PlaneCount(const HwlHeader& header) {
  return header.Depth == kHwlColourDepth ? 3 : header.Depth == kHwlGreyDepth ? 1 : 0;
}

uint64_t CeilDiv(uint64_t a, uint64_t b) {
  return (a + b - 1) / b;
}

uint64_t CodeBytes(const HwlHeader& header, int c) {
  return CeilDiv(header.CodeCount[c], 4);
}
uint64_t ValueBytes(const HwlHeader& header, int c) {
  return CeilDiv(uint64_t{header.ValueCount[c]} * header.ValueBits[c], 8);
}

// Everything after the header that the counts promise; checked against the
// stream before any buffer is sized from a count.
uint64_t BodyBytes(const HwlHeader& header) {
  const int planes = PlaneCount(header);
  uint64_t bytes = uint64_t(planes) * (header.Levels + 2) * sizeof(double);
  for (int c = 0; c < planes; ++c) bytes += CodeBytes(header, c) + ValueBytes(header, c);
  return bytes;
}

size_t PixelCount(const HwlHeader& header) {
  return size_t{header.Width} * header.Height;
}

HwlStatus Malformed(std::string detail) {
  return {HwlError::Malformed, std::move(detail)};
}

std::string Levels(unsigned levels) {
  return std::to_string(levels) + (levels == 1 ? " level" : " levels");
}

// Width or Height against the block that L + 1 halvings need.
std::string SideProblem(const char* field, unsigned value, unsigned levels) {
  const unsigned block = 1u << (levels + 1);
  const std::string head = std::string(field) + " " + std::to_string(value);
  if (value == 0)
    return head + " is below " + std::to_string(block) + ", the least for " + Levels(levels);
  if (value % block != 0)
    return head + " is not a multiple of " + std::to_string(block) + " for " + Levels(levels);
  return {};
}

// Checks that bytes more remain in the stream before anything is sized from
// a count; what names the part that needs them.
HwlStatus NeedBytes(const HwlStream& stream, uint64_t bytes, const char* what) {
  const uint64_t remaining = stream.Remaining();
  if (remaining >= bytes) return {};
  return {HwlError::ShortRead, std::string(what) + ": " + std::to_string(bytes) +
                                   " bytes needed, " + std::to_string(remaining) + " left"};
}

// A stream that fails after the sizes were checked (a file read error) is
// still a short read; no reading call lets the stream's exception out.
template <typename Read>
HwlStatus Guarded(Read read) {
  try {
    return read();
  } catch (const HwlStreamError& error) {
    return {HwlError::ShortRead, error.what()};
  }
}

HwlStatus ReadHeader(HwlStream& stream, HwlHeader& header) {
  if (HwlStatus status = NeedBytes(stream, kHwlHeaderSize, "header"); !status.Ok()) return status;
  uint8_t bytes[kHwlHeaderSize];
  stream.ReadExactly(bytes, sizeof bytes);
  UnpackHwlHeader(bytes, header);
  return {};
}

// [SECTION] Stream reading

double ReadDouble(const uint8_t* bytes) {
  uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | bytes[i];
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

void ReadTable(HwlStream& stream, int levels, HwlTable& table) {
  uint8_t bytes[kHwlTableEntries * sizeof(double)];
  const int entries = levels + 2;
  stream.ReadExactly(bytes, entries * sizeof(double));
  for (int i = 0; i < kHwlTableEntries; ++i) table[i] = i < entries ? ReadDouble(bytes + 8 * i) : 0;
}

// One channel block as the stream holds it: packed codes, then packed
// values. A stream that keeps its bytes in memory lends them for as long as
// it lives; from any other they are copied. Read in the stream's order; read
// from by any thread afterwards.
class ChannelBlock {
 public:
  ChannelBlock(const HwlHeader& header, int c)
      : codeCount_(header.CodeCount[c]),
        valueCount_(header.ValueCount[c]),
        bits_(header.ValueBits[c]),
        mask_((1u << bits_) - 1),
        codeBytes_(CodeBytes(header, c)),
        valueBytes_(ValueBytes(header, c)) {}

  void Read(HwlStream& stream) {
    codes_ = Take(stream, codeBytes_, ownCodes_);
    values_ = Take(stream, valueBytes_, ownValues_);
  }

  uint32_t CodeCount() const { return codeCount_; }
  uint32_t ValueCount() const { return valueCount_; }
  int Bits() const { return bits_; }
  uint8_t Code(uint32_t j) const { return (codes_[j / 4] >> (2 * (j % 4))) & 3; }
  // Codes 4k .. 4k + 3, the first in the low bits.
  uint8_t CodeByte(uint32_t k) const { return codes_[k]; }
  uint8_t Value(uint32_t i) const {
    if (bits_ == 8) return values_[i];
    const uint64_t p = uint64_t{i} * bits_;
    const uint64_t at = p / 8;
    // The stream's last byte has none behind it; a value there lies within
    // it, so the byte read again in its place is masked off.
    const unsigned window = values_[at] | unsigned{values_[std::min(at + 1, valueBytes_ - 1)]} << 8;
    return static_cast<uint8_t>((window >> (p % 8)) & mask_);
  }
  // Values i .. i + 3 into out; all four must exist. Four values of at most
  // 8 bits from any bit lie within five bytes, read as one window where the
  // stream has them.
  void FourValues(uint32_t i, int32_t out[4]) const {
    const uint64_t p = uint64_t{i} * bits_;
    const uint64_t at = p / 8;
    if (at + 5 > valueBytes_) {
      for (int k = 0; k < 4; ++k) out[k] = Value(i + k);
      return;
    }
    const uint8_t* b = values_ + at;
    const uint64_t window = (uint64_t{b[0]} | uint64_t{b[1]} << 8 | uint64_t{b[2]} << 16 |
                             uint64_t{b[3]} << 24 | uint64_t{b[4]} << 32) >>
                            (p % 8);
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) out[k] = int32_t((window >> (k * bits_)) & mask_);
  }

 private:
  static const uint8_t* Take(HwlStream& stream, uint64_t count, std::unique_ptr<uint8_t[]>& own) {
    if (const uint8_t* lent = stream.Lend(count)) return lent;
    own = std::make_unique_for_overwrite<uint8_t[]>(count);
    stream.ReadExactly(own.get(), count);
    return own.get();
  }

  uint32_t codeCount_, valueCount_;
  int bits_;
  unsigned mask_;
  uint64_t codeBytes_, valueBytes_;
  const uint8_t* codes_ = nullptr;
  const uint8_t* values_ = nullptr;
  std::unique_ptr<uint8_t[]> ownCodes_, ownValues_;
};

// Codes and values one per byte, as DecodeSymbols takes them.
struct UnpackedSymbols {
  const uint8_t* codes;
  uint32_t codeCount;
  const uint8_t* values;
  uint32_t valueCount;
  int bits;

  uint32_t CodeCount() const { return codeCount; }
  uint32_t ValueCount() const { return valueCount; }
  int Bits() const { return bits; }
  uint8_t Code(uint32_t j) const { return codes[j]; }
  uint8_t Value(uint32_t i) const { return values[i]; }
};

// [SECTION] Symbols

// Where a walk through one plane's symbols stands: the next code and value,
// the zeros still owed by a run that began before, and whether the symbols
// have ended (every coefficient after is 0). Kept for the start of every
// row, it lets any row be decoded alone.
struct SymbolPosition {
  uint32_t code = 0;
  uint32_t value = 0;
  uint32_t zerosOwed = 0;
  bool ended = false;
};

// The next count coefficients of a plane from its symbols: sink.Zeros(n,
// end) for positions n .. end - 1 that hold 0, sink.Value(n, q) for the
// coefficient q at n, n counted from the walk's position. A code that needs
// a missing value, or a run without its extra code, ends the plane; a run
// longer than the plane is cut at its end by the caller's count.
template <class Symbols, class Sink>
void WalkSymbols(const Symbols& symbols, SymbolPosition& at, size_t count, Sink& sink) {
  size_t n = 0;
  while (n < count) {
    if (at.zerosOwed > 0) {
      const size_t end = n + std::min<size_t>(at.zerosOwed, count - n);
      sink.Zeros(n, end);
      at.zerosOwed -= static_cast<uint32_t>(end - n);
      n = end;
      continue;
    }
    if (at.ended || at.code >= symbols.CodeCount()) {
      at.ended = true;
      sink.Zeros(n, count);
      return;
    }
    const uint8_t code = symbols.Code(at.code);
    if (code == 0) {
      sink.Zeros(n, n + 1);
      ++n;
      ++at.code;
      continue;
    }
    if (at.value == symbols.ValueCount() || (code == 1 && at.code + 1 == symbols.CodeCount())) {
      at.ended = true;
      continue;
    }
    const uint8_t value = symbols.Value(at.value++);
    if (code == 1) {
      at.zerosOwed = (uint32_t{symbols.Code(at.code + 1)} << symbols.Bits()) + value + 1;
      at.code += 2;
    } else {
      sink.Value(n++, code == 2 ? int32_t{value} : -int32_t{value});
      ++at.code;
    }
  }
}

// For each byte of four packed codes (the first in the low bits): how many
// values its codes take, or kHasRun when one of them is a run (1), which a
// whole-byte step cannot take; and for each code, the sign its value takes
// (0 for a zero) and which of the byte's values it is.
constexpr uint8_t kHasRun = 0xFF;
struct FourCodes {
  uint8_t values;
  int8_t sign[4];
  uint8_t slot[4];
};
constexpr auto kFourCodes = [] {
  std::array<FourCodes, 256> table{};
  for (int byte = 0; byte < 256; ++byte) {
    FourCodes& entry = table[byte];
    for (int k = 0; k < 4; ++k) {
      const int code = (byte >> (2 * k)) & 3;
      if (code == 1) entry.values = kHasRun;
      if (entry.values == kHasRun || code == 0) continue;
      entry.sign[k] = code == 2 ? 1 : -1;
      entry.slot[k] = entry.values++;
    }
  }
  return table;
}();

// WalkSymbols over a channel block as it is packed, the same coefficients
// to the sink in the same order. Four codes without a run cover exactly
// four coefficients, so where at stands on a whole byte of codes that holds
// no run and the values are there for it, the byte goes to sink.Four(n, q)
// at once, its zeros as q = 0, without a test per code; anything else (a
// run, an end, a byte boundary to reach) goes a coefficient at a time by
// the walk.
template <class Sink>
void WalkPackedSymbols(const ChannelBlock& symbols, SymbolPosition& at, size_t count, Sink& sink) {
  // The walk's one-coefficient calls number from 0; this one's from n.
  struct From {
    Sink& sink;
    size_t n;
    void Zeros(size_t first, size_t end) { sink.Zeros(n + first, n + end); }
    void Value(size_t at, int32_t q) { sink.Value(n + at, q); }
  };
  size_t n = 0;
  while (n < count) {
    if (at.zerosOwed > 0) {
      const size_t zeros = std::min<size_t>(at.zerosOwed, count - n);
      sink.Zeros(n, n + zeros);
      at.zerosOwed -= static_cast<uint32_t>(zeros);
      n += zeros;
      continue;
    }
    if (at.ended) {
      sink.Zeros(n, count);
      return;
    }
    if (at.code % 4 == 0 && count - n >= 4 && uint64_t{at.code} + 4 <= symbols.CodeCount()) {
      const FourCodes& byte = kFourCodes[symbols.CodeByte(at.code / 4)];
      if (byte.values != kHasRun && uint64_t{at.value} + byte.values <= symbols.ValueCount()) {
        // Four values read whether or not the byte uses them, where they exist.
        int32_t values[4] = {};
        if (uint64_t{at.value} + 4 <= symbols.ValueCount())
          symbols.FourValues(at.value, values);
        else
          for (int i = 0; i < byte.values; ++i) values[i] = symbols.Value(at.value + i);
        int32_t q[4];
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k) q[k] = byte.sign[k] * values[byte.slot[k]];
        sink.Four(n, q);
        at.code += 4;
        at.value += byte.values;
        n += 4;
        continue;
      }
    }
    From from{sink, n};
    WalkSymbols(symbols, at, 1, from);
    ++n;
  }
}

// Moves at past the next count coefficients, writing nothing.
void SkipSymbols(const ChannelBlock& symbols, SymbolPosition& at, size_t count) {
  struct {
    void Zeros(size_t, size_t) {}
    void Value(size_t, int32_t) {}
    void Four(size_t, const int32_t*) {}
  } skip;
  WalkPackedSymbols(symbols, at, count, skip);
}

// Writes the integers of a walk, every one of them.
struct IntegerSink {
  int32_t* ints;
  void Zeros(size_t n, size_t end) { std::fill(ints + n, ints + end, 0); }
  void Value(size_t n, int32_t q) { ints[n] = q; }
};

// f = 1 / s rounded to double, 0 for a band whose scale is 0.
double BandFactor(double scale) {
  return scale != 0 ? static_cast<double>(1.0L / scale) : 0.0;
}

// The dequantised coefficient rows of one plane, any stretch of a row
// decoded alone from where its symbols start. Stretch s of a row begins at
// column 0 for s = 0, else at W >> (L + 2 - s): where the LL band and each
// pass's columns begin, so that a pass reads only its own columns.
// Indexing walks the symbols once and keeps 16 bytes a stretch. Const after
// construction: both decoding threads read it.
class CoefficientRows {
 public:
  CoefficientRows(const ChannelBlock& symbols, const HwlTable& table, int width, int height,
                  int levels)
      : symbols_(symbols),
        width_(width),
        height_(height),
        levels_(levels),
        starts_(size_t(height) * Stretches()) {
    for (int p = 0; p <= levels + 1; ++p) factors_[p] = BandFactor(table[p]);
    SymbolPosition at;
    for (int y = 0; y < height; ++y) {
      for (int stretch = 0; stretch < Stretches(); ++stretch) {
        starts_[size_t(y) * Stretches() + stretch] = at;
        const int end = stretch + 1 < Stretches() ? Column(stretch + 1) : width;
        SkipSymbols(symbols, at, size_t(end - Column(stretch)));
      }
    }
  }

  // The stretch where pass p's own columns begin (W >> (p + 1)).
  int StretchOfPass(int pass) const { return levels_ + 1 - pass; }

  // The first column of stretch s.
  int Column(int stretch) const { return stretch == 0 ? 0 : width_ >> (levels_ + 2 - stretch); }

  // Columns Column(stretch) .. end - 1 of row y into the same places of
  // out, each q x f of its band as DequantisePlane gives it.
  void Row(int y, int stretch, int end, double* out) const {
    // A position's band is the smaller of its column's pass and its row's
    // (L + 1 standing for the LL band); stretch s holds the columns of pass
    // L + 1 - s.
    int rowPass = levels_ + 1;
    while (y >= height_ >> rowPass) --rowPass;
    SymbolPosition at = starts_[size_t(y) * Stretches() + stretch];
    for (int s = stretch; s < Stretches() && Column(s) < end; ++s) {
      const int stop = std::min(end, s + 1 < Stretches() ? Column(s + 1) : width_);
      struct {
        double* out;
        double f;
        // 0 x f, not 0: a negative or NaN factor keeps its sign or NaN.
        void Zeros(size_t n, size_t endAt) { std::fill(out + n, out + endAt, 0 * f); }
        void Value(size_t n, int32_t q) { out[n] = q * f; }  // |q| < 2^8: one rounding
        // 0 x f for a zero, as above.
        void Four(size_t n, const int32_t* q) {
          out[n] = q[0] * f, out[n + 1] = q[1] * f, out[n + 2] = q[2] * f, out[n + 3] = q[3] * f;
        }
      } sink{out + Column(s), factors_[std::min(levels_ + 1 - s, rowPass)]};
      WalkPackedSymbols(symbols_, at, size_t(stop - Column(s)), sink);
    }
  }

 private:
  int Stretches() const { return levels_ + 2; }

  const ChannelBlock& symbols_;
  int width_, height_, levels_;
  double factors_[kHwlTableEntries];
  std::vector<SymbolPosition> starts_;
};

void ReadTables(HwlStream& stream, const HwlHeader& header, HwlTable* const tables[3]) {
  for (int c = 0; c < PlaneCount(header); ++c) ReadTable(stream, header.Levels, *tables[c]);
}

// Tables, then every channel into its integer plane, from a stream whose
// length has been checked against the header's counts.
void ReadBody(HwlStream& stream, const HwlHeader& header, int32_t* const planes[3],
              HwlTable* const tables[3]) {
  ReadTables(stream, header, tables);
  for (int c = 0; c < PlaneCount(header); ++c) {
    ChannelBlock block(header, c);
    block.Read(stream);
    SymbolPosition at;
    IntegerSink sink{planes[c]};
    WalkSymbols(block, at, PixelCount(header), sink);
  }
}

// [SECTION] Wavelet synthesis

// Plain synthesis of one pair: (lo + d) k and (lo - d) k, each formed in
// long double and stored once. Where long double is binary128, done in
// software, the same results come from doubles wherever they can decide.
inline double SumTimesK(double a, double b) {
  if constexpr (kLongDoubleIsBinary128) {
    double out;
    if (Binary128SumTimes(a, b, kHwlHaarK, out)) return out;
  }
  return static_cast<double>((static_cast<long double>(a) + b) *
                             static_cast<long double>(kHwlHaarK));
}

inline void PlainPair(double lo, double d, double& upper, double& lower) {
  upper = SumTimesK(lo, d);
  lower = SumTimesK(lo, -d);
}

// Plain synthesis of a whole line of pairs, with no test in the loop: the
// x87 arithmetic then reads and writes memory directly instead of passing
// every value through the SSE registers.
void PlainLine(const double* lo, const double* d, double* upper, double* lower, ptrdiff_t step,
               int count) {
  for (int j = 0; j < count; ++j) PlainPair(lo[j], d[j], upper[j * step], lower[j * step]);
}

// (0.8 l + 0.2 other) k, formed in long double with extended 0.8 and 0.2
// and stored once; from doubles where they can decide, as above.
inline double BlendTimesK(double l, double other) {
  if constexpr (kLongDoubleIsBinary128) {
    static constexpr Binary128Factor kFactors[2] = {SplitBinary128(0.8L), SplitBinary128(0.2L)};
    static constexpr Binary128Factor kK = SplitBinary128(static_cast<long double>(kHwlHaarK));
    double out;
    if (Binary128Combination({l, other}, kFactors, kK, out)) return out;
  }
  const long double k = kHwlHaarK;
  return static_cast<double>((l * 0.8L + other * 0.2L) * k);
}

// An interior pair whose detail is 0, smoothed by the rule written out at
// InverseWavelet (hwl_decoder.h). Its plain synthesis, lo k twice, is
// already stored; only the outputs that blend are overwritten. lo(i) and
// d(i) give the low value and detail of the pair i places away. lo(-2) is
// read only when the pair is not the second of its line, lo(2) only when
// it is not the last but one.
template <class Low, class Detail>
inline void SmoothPair(Low lo, Detail d, bool second, bool lastButOne, double& upper,
                       double& lower) {
  const double l = lo(0);
  const double before = lo(-1);
  const double after = lo(1);
  if (d(-1) == 0 && l != after && (lastButOne || after != lo(2))) upper = BlendTimesK(l, before);
  if (d(1) == 0 && l != before && (second || before != lo(-2))) lower = BlendTimesK(l, after);
}

// Vertical synthesis of pair j of a pass with hh pairs, over w columns:
// lo[0..4] are the low rows of pairs j - 2 .. j + 2 and d[0..2] the detail
// rows of pairs j - 1 .. j + 1 (a row beyond the pass may be any row: it is
// never read). Every pair is first synthesised plainly, then the interior
// pairs whose detail is 0 are smoothed over it: with d = 0 the plain
// outputs are the unsmoothed lo k of the rule.
void SynthesisePairRows(const double* const lo[5], const double* const d[3], int j, int hh, int w,
                        double* upper, double* lower) {
  PlainLine(lo[2], d[1], upper, lower, 1, w);
  if (j == 0 || j == hh - 1) return;
  for (int x = 0; x < w; ++x) {
    if (d[1][x] == 0)
      SmoothPair([&](int i) { return lo[2 + i][x]; }, [&](int i) { return d[1 + i][x]; }, j == 1,
                 j == hh - 2, upper[x], lower[x]);
  }
}

// Horizontal synthesis of one row of w values, lows in the first half and
// details in the second, into out (another row).
void SynthesiseRow(const double* in, int w, double* out) {
  const int hw = w / 2;
  const double* d = in + hw;
  PlainLine(in, d, out, out + 1, 2, hw);
  for (int j = 1; j < hw - 1; ++j) {
    if (d[j] == 0)
      SmoothPair([&](int i) { return in[j + i]; }, [&](int i) { return d[j + i]; }, j == 1,
                 j == hw - 2, out[2 * j], out[2 * j + 1]);
  }
}

// The five low rows and three detail rows around pair j, from rowAt(i) for
// the pass's row i; rows beyond the pass's hh pairs are replaced by the
// nearest one inside (never read).
template <class RowAt>
void RowsAround(int j, int hh, RowAt rowAt, const double* lo[5], const double* d[3]) {
  for (int i = -2; i <= 2; ++i) lo[2 + i] = rowAt(std::clamp(j + i, 0, hh - 1));
  for (int i = -1; i <= 1; ++i) d[1 + i] = rowAt(hh + std::clamp(j + i, 0, hh - 1));
}

// temp: stride x rows doubles shared by all passes of one call.
void InversePass(double* source, double* destination, int w, int h, int stride, int levels,
                 double* temp) {
  if (levels > 0) InversePass(source, source, w / 2, h / 2, stride, levels - 1, temp);
  const int hh = h / 2;
  // Vertical: source -> temp, a row of pairs at a time, so every read and
  // write runs along a row.
  for (int j = 0; j < hh; ++j) {
    const double* lo[5];
    const double* d[3];
    RowsAround(
        j, hh, [&](int row) { return source + ptrdiff_t{row} * stride; }, lo, d);
    double* upper = temp + ptrdiff_t{2 * j} * stride;
    SynthesisePairRows(lo, d, j, hh, w, upper, upper + stride);
  }
  // Horizontal: temp -> destination. temp is not read again, so destination
  // may be source.
  for (int y = 0; y < h; ++y)
    SynthesiseRow(temp + ptrdiff_t{y} * stride, w, destination + ptrdiff_t{y} * stride);
}

// One synthesis pass of one plane, run a pair of output rows at a time:
// the low rows come from the next coarser pass (the LL band's coefficients
// for the coarsest) beside this pass's horizontal details, the detail rows
// from the coefficients. It holds the few rows the smoothing looks at, not
// the plane, and may start at any even output row.
class SynthesisLevel {
 public:
  // pass p of a plane whose coefficients are rows; coarser is pass p + 1
  // (null for the last pass) and must start at CoarserStart(firstRow).
  SynthesisLevel(const CoefficientRows& rows, int width, int height, int pass,
                 SynthesisLevel* coarser, int firstRow)
      : rows_(rows),
        coarser_(coarser),
        w_(width >> pass),
        hw_(w_ / 2),
        hh_((height >> pass) / 2),
        rightStretch_(rows.StretchOfPass(pass)),
        pair_(firstRow / 2 - 1),
        nextLow_(std::max(0, firstRow / 2 - 2)),
        nextDetail_(std::max(0, firstRow / 2 - 1)),
        doubles_(std::make_unique_for_overwrite<double[]>(size_t(w_) * kRows)) {}

  // The first output row the coarser pass must give for one that starts at
  // firstRow: the low rows of two pairs before, rounded down to a pair.
  static int CoarserStart(int firstRow) { return std::max(0, firstRow / 2 - 2) & ~1; }

  // Output row r (w doubles), valid until the next call; r never goes back
  // to an earlier pair.
  const double* Row(int r) {
    while (pair_ < r / 2) Produce(++pair_);
    return Out() + size_t(r % 2) * w_;
  }

 private:
  // Rows held: eight low rows, four detail rows (rings over the pairs), the
  // vertical result and the output, two rows each.
  static constexpr int kLowRows = 8, kDetailRows = 4, kRows = kLowRows + kDetailRows + 4;

  double* Low(int k) { return doubles_.get() + size_t(k % kLowRows) * w_; }
  double* Detail(int k) { return doubles_.get() + size_t(kLowRows + k % kDetailRows) * w_; }
  double* Vertical() { return doubles_.get() + size_t(kLowRows + kDetailRows) * w_; }
  double* Out() { return Vertical() + 2 * size_t(w_); }

  void Produce(int j) {
    for (const int last = std::min(j + 2, hh_ - 1); nextLow_ <= last; ++nextLow_) {
      // Beside the coarser pass's row, only this pass's own columns.
      double* low = Low(nextLow_);
      rows_.Row(nextLow_, coarser_ ? rightStretch_ : 0, w_, low);
      if (coarser_) std::copy_n(coarser_->Row(nextLow_), hw_, low);
    }
    for (const int last = std::min(j + 1, hh_ - 1); nextDetail_ <= last; ++nextDetail_)
      rows_.Row(hh_ + nextDetail_, 0, w_, Detail(nextDetail_));
    const double* lo[5];
    const double* d[3];
    RowsAround(
        j, hh_, [&](int row) -> const double* { return row < hh_ ? Low(row) : Detail(row - hh_); },
        lo, d);
    SynthesisePairRows(lo, d, j, hh_, w_, Vertical(), Vertical() + w_);
    SynthesiseRow(Vertical(), w_, Out());
    SynthesiseRow(Vertical() + w_, w_, Out() + w_);
  }

  const CoefficientRows& rows_;
  SynthesisLevel* coarser_;
  int w_, hw_, hh_;
  int rightStretch_;  // where this pass's own columns begin in a coefficient row
  int pair_, nextLow_, nextDetail_;
  std::unique_ptr<double[]> doubles_;
};

// Every pass of one plane chained, giving the plane's rows from firstRow
// (even) on in order.
class PlaneRows {
 public:
  PlaneRows(const CoefficientRows& rows, int width, int height, int levels, int firstRow) {
    int starts[kHwlMaxLevels + 1];
    starts[0] = firstRow;
    for (int p = 1; p <= levels; ++p) starts[p] = SynthesisLevel::CoarserStart(starts[p - 1]);
    SynthesisLevel* coarser = nullptr;
    for (int p = levels; p >= 0; --p) {
      passes_[p] = std::make_unique<SynthesisLevel>(rows, width, height, p, coarser, starts[p]);
      coarser = passes_[p].get();
    }
  }
  const double* Row(int r) { return passes_[0]->Row(r); }

 private:
  std::unique_ptr<SynthesisLevel> passes_[kHwlMaxLevels + 1];
};

// R, G, B of count elements. R and B are rounded to double before G uses
// them, so G reads them back from r and b. Each loop only moves values
// between memory and the x87 stack, which keeps them out of the SSE
// registers and off the stack in between.
//
// Where long double is binary128, done in software, the same results come
// from doubles wherever they can decide.
void YuvToRgbLine(const double* y, const double* u, const double* v, double* r, double* g,
                  double* b, size_t count) {
  if constexpr (kLongDoubleIsBinary128) {
    static constexpr Binary128Factor kOne = SplitBinary128(1.0L);
    static constexpr Binary128Factor kRed[2] = {SplitBinary128(1.140251L), kOne};
    static constexpr Binary128Factor kBlue[2] = {SplitBinary128(2.028398L), kOne};
    static constexpr Binary128Factor kGreen[3] = {kOne, SplitBinary128(-0.3L),
                                                  SplitBinary128(-0.11L)};
    static constexpr Binary128Factor kGreenScale = SplitBinary128(1.694915L);
    for (size_t n = 0; n < count; ++n) {
      if (!Binary128Combination({v[n], y[n]}, kRed, kOne, r[n]))
        r[n] = static_cast<double>(v[n] * 1.140251L + y[n]);
      if (!Binary128Combination({u[n], y[n]}, kBlue, kOne, b[n]))
        b[n] = static_cast<double>(u[n] * 2.028398L + y[n]);
      if (!Binary128Combination({y[n], r[n], b[n]}, kGreen, kGreenScale, g[n]))
        g[n] = static_cast<double>((y[n] - r[n] * 0.3L - b[n] * 0.11L) * 1.694915L);
    }
    return;
  }
  for (size_t n = 0; n < count; ++n) {
    r[n] = static_cast<double>(v[n] * 1.140251L + y[n]);
    b[n] = static_cast<double>(u[n] * 2.028398L + y[n]);
  }
  for (size_t n = 0; n < count; ++n)
    g[n] = static_cast<double>((y[n] - r[n] * 0.3L - b[n] * 0.11L) * 1.694915L);
}

// The colour conversion and the store in one sweep of short stretches,
// without R, G, B planes.
void StoreYuvAsBgr(const double* y, const double* u, const double* v, uint8_t* pixels,
                   size_t count) {
  constexpr size_t kStretch = 512;
  double r[kStretch], g[kStretch], b[kStretch];
  for (size_t start = 0; start < count; start += kStretch) {
    const size_t n = std::min(kStretch, count - start);
    YuvToRgbLine(y + start, u + start, v + start, r, g, b, n);
    StoreBgr(r, g, b, pixels + 4 * start, int(n), 1);
  }
}

}  // namespace

// [SECTION] Public steps

const char* HwlErrorText(HwlError error) {
  switch (error) {
    case HwlError::None:
      return "no error";
    case HwlError::NotFound:
      return "file not found";
    case HwlError::ShortRead:
      return "short read";
    case HwlError::Malformed:
      return "malformed file";
  }
  return "unknown error";
}

std::string HwlStatus::Text() const {
  return detail.empty() ? HwlErrorText(code) : detail;
}

HwlStatus CheckHwlHeader(const HwlHeader& header) {
  const int planes = PlaneCount(header);
  if (planes == 0) return {};  // nothing will be decoded
  if (header.Levels > kHwlMaxLevels)
    return Malformed("Levels " + std::to_string(header.Levels) + " is above " +
                     std::to_string(kHwlMaxLevels));
  for (int c = 0; c < planes; ++c)
    if (header.ValueBits[c] < 1 || header.ValueBits[c] > kHwlMaxValueBits)
      return Malformed(std::string("ValueBits[") + std::to_string(c) + "] " +
                       std::to_string(header.ValueBits[c]) + " is outside 1.." +
                       std::to_string(kHwlMaxValueBits));
  // The packed fields go by value: a reference to one may be misaligned.
  std::string problem = SideProblem("Width", header.Width, header.Levels);
  if (problem.empty()) problem = SideProblem("Height", header.Height, header.Levels);
  if (!problem.empty()) return Malformed(std::move(problem));
  if (uint32_t{header.Width} * header.Height > kHwlMaxPixels)
    return Malformed("Width x Height " + std::to_string(header.Width) + " x " +
                     std::to_string(header.Height) + " is above " + std::to_string(kHwlMaxPixels) +
                     " pixels");
  return {};
}

void DecodeSymbols(int32_t* plane, const uint8_t* codes, uint32_t codeCount, const uint8_t* values,
                   uint32_t valueCount, int width, int height, int valueBits) {
  // Every integer is written once: zeros where the codes say so, and zeros
  // after an early end.
  const UnpackedSymbols symbols{codes, codeCount, values, valueCount, valueBits};
  SymbolPosition at;
  IntegerSink sink{plane};
  WalkSymbols(symbols, at, size_t(width) * size_t(height), sink);
}

void DequantisePlane(const int32_t* ints, double* coefficients, int width, int height, int levels,
                     const HwlTable& table) {
  // f = 1 / s rounded to double; coefficient = q * f rounded to double.
  // q x f is exact in a 64-bit mantissa while |q| < 2^11 (11 + 53 bits), so
  // its one rounding to double is the double product. Integers read from a
  // file are bytes; only larger ones need the extended product.
  auto dequantise = [&](int y, int x0, int x1, double f) {
    for (int x = x0; x < x1; ++x) {
      const size_t n = size_t(y) * width + x;
      const int32_t q = ints[n];
      coefficients[n] =
          q > -2048 && q < 2048 ? q * f : static_cast<double>(static_cast<long double>(q) * f);
    }
  };
  for (int p = 0; p <= levels; ++p) {
    const double f = BandFactor(table[p]);
    const int w = width >> p, h = height >> p;
    for (int y = 0; y < h; ++y) dequantise(y, y < h / 2 ? w / 2 : 0, w, f);
  }
  const double f = BandFactor(table[levels + 1]);
  for (int y = 0; y < height >> (levels + 1); ++y) dequantise(y, 0, width >> (levels + 1), f);
}

void InverseWavelet(double* source, double* destination, int w, int h, int stride, int rows,
                    int levels) {
  const auto temp = std::make_unique_for_overwrite<double[]>(size_t(stride) * rows);
  InversePass(source, destination, w, h, stride, levels, temp.get());
}

void YuvToRgbPlanes(double* y, double* u, double* v, double* r, double* g, double* b, int w, int h,
                    int stride, int rows, int levels) {
  const size_t count = size_t(stride) * rows;
  const auto planes = std::make_unique_for_overwrite<double[]>(count * 3);
  double* const ty = planes.get();
  double* const tu = ty + count;
  double* const tv = tu + count;
  InverseWavelet(y, ty, w, h, stride, rows, levels);
  InverseWavelet(u, tu, w, h, stride, rows, levels);
  InverseWavelet(v, tv, w, h, stride, rows, levels);
  YuvToRgbLine(ty, tu, tv, r, g, b, count);
}

// 2^52: adding and taking it away again leaves a value of 0..2^52 rounded to
// the nearest integer, ties to even.
constexpr double kIntegerStep = 4503599627370496.0;

uint8_t StoreSample(double value) {
  // NaN (from a table entry of NaN or a denormal scale) falls through to 0.
  if (value > 0 && value < 255) return static_cast<uint8_t>((value + kIntegerStep) - kIntegerStep);
  return value >= 255 ? 255 : 0;
}

#if defined(__SSE2__)
namespace {

// StoreSample of four values, as four 32-bit lanes. maxpd gives its second
// operand when the first is NaN, so NaN becomes 0 as above.
__m128i StoreSamples4(const double* values) {
  const __m128d zero = _mm_setzero_pd(), top = _mm_set1_pd(255), step = _mm_set1_pd(kIntegerStep);
  auto two = [&](const double* p) {
    const __m128d clamped = _mm_min_pd(_mm_max_pd(_mm_loadu_pd(p), zero), top);
    return _mm_cvttpd_epi32(_mm_sub_pd(_mm_add_pd(clamped, step), step));
  };
  return _mm_unpacklo_epi64(two(values), two(values + 2));
}

}  // namespace
#endif

void StoreGrey(const double* coefficients, uint8_t* pixels, int width, int height) {
  const size_t count = size_t(width) * height;
  size_t n = 0;
#if defined(__SSE2__)
  for (; n + 16 <= count; n += 16) {
    const double* c = coefficients + n;
    const __m128i low = _mm_packs_epi32(StoreSamples4(c), StoreSamples4(c + 4));
    const __m128i high = _mm_packs_epi32(StoreSamples4(c + 8), StoreSamples4(c + 12));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + n), _mm_packus_epi16(low, high));
  }
#endif
  for (; n < count; ++n) pixels[n] = StoreSample(coefficients[n]);
}

void StoreBgr(const double* r, const double* g, const double* b, uint8_t* pixels, int width,
              int height) {
  const size_t count = size_t(width) * height;
  size_t n = 0;
#if defined(__SSE2__)
  for (; n + 4 <= count; n += 4) {
    const __m128i bgr0 =
        _mm_or_si128(_mm_or_si128(StoreSamples4(b + n), _mm_slli_epi32(StoreSamples4(g + n), 8)),
                     _mm_slli_epi32(StoreSamples4(r + n), 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + 4 * n), bgr0);
  }
#endif
  for (; n < count; ++n) {
    pixels[4 * n + 0] = StoreSample(b[n]);
    pixels[4 * n + 1] = StoreSample(g[n]);
    pixels[4 * n + 2] = StoreSample(r[n]);
    pixels[4 * n + 3] = 0;
  }
}

// [SECTION] Reading files and streams

namespace {

// A second thread buys wall-clock time with CPU: its start, and the rows
// each pass decodes again above its half. Below this many coefficients
// (all planes together) a picture is decoded on the calling thread alone.
constexpr size_t kTwoThreadCoefficients = size_t{1} << 20;

// Stores rows first .. end - 1 of the picture from the planes' indexes.
void StoreRows(const std::optional<CoefficientRows> (&rows)[3], int planeCount,
               const HwlHeader& header, int first, int end, uint8_t* out) {
  const int width = header.Width, height = header.Height, levels = header.Levels;
  std::optional<PlaneRows> planes[3];
  for (int c = 0; c < planeCount; ++c) planes[c].emplace(*rows[c], width, height, levels, first);
  for (int y = first; y < end; ++y) {
    if (planeCount == 1)
      StoreGrey(planes[0]->Row(y), out + size_t(y) * width, width, 1);
    else
      StoreYuvAsBgr(planes[0]->Row(y), planes[1]->Row(y), planes[2]->Row(y),
                    out + size_t(y) * width * 4, size_t(width));
  }
}

// Decodes a picture whose tables and channel blocks are read and stores its
// pixels, a few rows of each pass at a time: no plane of the picture is
// ever held whole. A small picture is indexed and decoded on the calling
// thread. A larger one is indexed on two threads, the next plane to
// whichever is free; then each thread decodes and stores half of the rows,
// every pass starting a little above its half. Every pixel comes out the
// same on either thread.
void DecodePicture(const HwlHeader& header, const HwlTable tables[3],
                   const std::vector<ChannelBlock>& blocks, uint8_t* out) {
  const int width = header.Width, height = header.Height, levels = header.Levels;
  const int planeCount = int(blocks.size());
  std::optional<CoefficientRows> rows[3];
  if (PixelCount(header) * planeCount < kTwoThreadCoefficients) {
    for (int c = 0; c < planeCount; ++c)
      rows[c].emplace(blocks[c], tables[c], width, height, levels);
    StoreRows(rows, planeCount, header, 0, height, out);
    return;
  }
  // The planes are indexed first, the next one by whichever thread is free
  // (a failure reaches the caller once both have stopped); then each thread
  // stores its half of the rows. Two runs rather than one with a wait
  // between: nothing waits on a thread that may never count down.
  std::atomic<int> nextPlane{0};
  RunOnTwoThreads([&](int) {
    for (int c; (c = nextPlane.fetch_add(1)) < planeCount;)
      rows[c].emplace(blocks[c], tables[c], width, height, levels);
  });
  const int split = (height / 2) & ~1;
  RunOnTwoThreads([&](int half) {
    StoreRows(rows, planeCount, header, half == 0 ? 0 : split, half == 0 ? split : height, out);
  });
}

HwlStatus LoadFromStream(std::unique_ptr<uint8_t[]>& pixels, HwlHeader& header, HwlStream& stream,
                         bool allocate) {
  HwlHeader read;
  if (HwlStatus status = ReadHeader(stream, read); !status.Ok()) return status;
  if (HwlStatus status = CheckHwlHeader(read); !status.Ok()) return status;
  header = read;
  const int planeCount = PlaneCount(read);
  if (planeCount == 0) return {};
  // A file shorter than its counts fails here, before any allocation.
  if (HwlStatus status = NeedBytes(stream, BodyBytes(read), "tables and streams"); !status.Ok())
    return status;

  try {
    std::unique_ptr<uint8_t[]> fresh;
    uint8_t* out = pixels.get();
    if (allocate) {
      fresh = std::make_unique_for_overwrite<uint8_t[]>(HwlPixelBytes(read));
      out = fresh.get();
    }
    HwlTable tables[3] = {};
    HwlTable* const tablePointers[3] = {&tables[0], &tables[1], &tables[2]};
    ReadTables(stream, read, tablePointers);
    std::vector<ChannelBlock> blocks;
    blocks.reserve(planeCount);
    for (int c = 0; c < planeCount; ++c) blocks.emplace_back(read, c).Read(stream);
    DecodePicture(read, tables, blocks, out);
    if (allocate) pixels = std::move(fresh);
  } catch (const std::bad_alloc&) {
    // The header's size passed the limit, yet this process cannot hold it:
    // refused rather than half decoded.
    return Malformed("Width x Height " + std::to_string(read.Width) + " x " +
                     std::to_string(read.Height) + " is more than this process can hold");
  }
  return {};
}

HwlStatus ReadPlanesFromStream(HwlStream& stream, std::span<int32_t> plane0,
                               std::span<int32_t> plane1, std::span<int32_t> plane2,
                               HwlTable& table0, HwlTable& table1, HwlTable& table2) {
  HwlHeader header;
  if (HwlStatus status = ReadHeader(stream, header); !status.Ok()) return status;
  if (HwlStatus status = CheckHwlHeader(header); !status.Ok()) return status;
  const int planeCount = PlaneCount(header);
  if (planeCount == 0) return {};

  const std::span<int32_t> planes[3] = {plane0, plane1, plane2};
  for (int c = 0; c < planeCount; ++c)
    if (planes[c].size() < PixelCount(header))
      return Malformed("plane " + std::to_string(c) + " holds " + std::to_string(planes[c].size()) +
                       " integers, the picture needs " + std::to_string(PixelCount(header)));
  if (HwlStatus status = NeedBytes(stream, BodyBytes(header), "tables and streams"); !status.Ok())
    return status;
  int32_t* const pointers[3] = {plane0.data(), plane1.data(), plane2.data()};
  HwlTable* const tables[3] = {&table0, &table1, &table2};
  ReadBody(stream, header, pointers, tables);
  return {};
}

}  // namespace

HwlStatus ReadHwlHeader(const std::string& fileName, HwlHeader& header) {
  HwlFileStream file(fileName, HwlFileStream::Mode::Read);
  if (!file.IsOpen()) return {HwlError::NotFound, {}};
  return Guarded([&] { return ReadHeader(file, header); });
}

HwlStatus ReadHwlPlanesFromStream(HwlStream& stream, std::span<int32_t> plane0,
                                  std::span<int32_t> plane1, std::span<int32_t> plane2,
                                  HwlTable& table0, HwlTable& table1, HwlTable& table2) {
  return Guarded(
      [&] { return ReadPlanesFromStream(stream, plane0, plane1, plane2, table0, table1, table2); });
}

HwlStatus ReadHwlPlanes(const std::string& fileName, std::span<int32_t> plane0,
                        std::span<int32_t> plane1, std::span<int32_t> plane2, HwlTable& table0,
                        HwlTable& table1, HwlTable& table2) {
  HwlFileStream file(fileName, HwlFileStream::Mode::Read);
  if (!file.IsOpen()) return {HwlError::NotFound, {}};
  return ReadHwlPlanesFromStream(file, plane0, plane1, plane2, table0, table1, table2);
}

size_t HwlPixelBytes(const HwlHeader& header) {
  const int planeCount = PlaneCount(header);
  return planeCount == 0 ? 0 : PixelCount(header) * (planeCount == 1 ? 1 : 4);
}

HwlStatus LoadHwlImageFromStream(std::unique_ptr<uint8_t[]>& pixels, HwlHeader& header,
                                 HwlStream& stream, bool allocate) {
  return Guarded([&] { return LoadFromStream(pixels, header, stream, allocate); });
}

HwlStatus LoadHwlImage(std::unique_ptr<uint8_t[]>& pixels, HwlHeader& header,
                       const std::string& fileName, bool allocate) {
  HwlFileStream file(fileName, HwlFileStream::Mode::Read);
  if (!file.IsOpen()) return {HwlError::NotFound, {}};
  return LoadHwlImageFromStream(pixels, header, file, allocate);
}
