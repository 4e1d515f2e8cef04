#include "hwl/hwl_decoder.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/two_threads.h"

namespace {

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

// The four 2-bit codes of every byte value, LSB first, one per byte.
constexpr auto kCodesOfByte = [] {
  std::array<std::array<uint8_t, 4>, 256> table{};
  for (int byte = 0; byte < 256; ++byte)
    for (int k = 0; k < 4; ++k) table[byte][k] = uint8_t((byte >> (2 * k)) & 3);
  return table;
}();

void UnpackCodes(const uint8_t* packed, uint32_t count, uint8_t* codes) {
  const uint32_t whole = count / 4;
  for (uint32_t i = 0; i < whole; ++i)
    std::memcpy(codes + 4 * i, kCodesOfByte[packed[i]].data(), 4);
  for (uint32_t k = 4 * whole; k < count; ++k) codes[k] = (packed[k / 4] >> (2 * (k % 4))) & 3;
}

// Values of bits bits, LSB first. packed holds one byte past the stream,
// set to 0: every value is read through a two-byte window.
void UnpackValues(const uint8_t* packed, uint32_t count, int bits, uint8_t* values) {
  const unsigned mask = (1u << bits) - 1;
  uint64_t p = 0;
  for (uint32_t k = 0; k < count; ++k, p += bits) {
    const unsigned window = packed[p / 8] | unsigned{packed[p / 8 + 1]} << 8;
    values[k] = static_cast<uint8_t>((window >> (p % 8)) & mask);
  }
}

// One channel block: its packed codes and values as the stream holds them,
// then unpacked one per byte. Reading must follow the stream's order;
// unpacking and everything after it may run on any thread. Nothing is
// cleared: every byte is written before it is read.
class ChannelBlock {
 public:
  ChannelBlock(const HwlHeader& header, int c)
      : codeCount_(header.CodeCount[c]),
        valueCount_(header.ValueCount[c]),
        bits_(header.ValueBits[c]),
        codeBytes_(CodeBytes(header, c)),
        valueBytes_(ValueBytes(header, c)),
        packedCodes_(std::make_unique_for_overwrite<uint8_t[]>(codeBytes_)),
        packedValues_(
            std::make_unique_for_overwrite<uint8_t[]>(valueBytes_ + 1)),  // see UnpackValues
        codes_(std::make_unique_for_overwrite<uint8_t[]>(codeCount_)),
        // 8-bit values are the stream's bytes as they are.
        values_(bits_ == 8 ? nullptr : std::make_unique_for_overwrite<uint8_t[]>(valueCount_)) {}

  void Read(HwlStream& stream) {
    stream.ReadExactly(packedCodes_.get(), codeBytes_);
    stream.ReadExactly(packedValues_.get(), valueBytes_);
    packedValues_[valueBytes_] = 0;
  }

  void Unpack() {
    UnpackCodes(packedCodes_.get(), codeCount_, codes_.get());
    if (values_) UnpackValues(packedValues_.get(), valueCount_, bits_, values_.get());
  }

  const uint8_t* Codes() const { return codes_.get(); }
  const uint8_t* Values() const { return values_ ? values_.get() : packedValues_.get(); }

 private:
  uint32_t codeCount_, valueCount_;
  int bits_;
  uint64_t codeBytes_, valueBytes_;
  std::unique_ptr<uint8_t[]> packedCodes_, packedValues_, codes_, values_;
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
    block.Unpack();
    DecodeSymbols(planes[c], block.Codes(), header.CodeCount[c], block.Values(),
                  header.ValueCount[c], header.Width, header.Height, header.ValueBits[c]);
  }
}

// [SECTION] Symbols

// Walks the codes and values of one plane of total coefficients in order:
// sink.Zeros(n, end) for positions n .. end - 1 that hold 0, sink.Value(n,
// q) for the coefficient q at n. A code that needs a missing value, or a
// run without its extra code, ends the plane; the rest is zeros.
template <class Sink>
void ExpandSymbols(const uint8_t* codes, uint32_t codeCount, const uint8_t* values,
                   uint32_t valueCount, size_t total, int valueBits, Sink& sink) {
  size_t n = 0;
  uint32_t j = 0;
  uint32_t i = 0;
  while (n < total && j < codeCount) {
    const uint8_t code = codes[j];
    if (code == 0) {
      sink.Zeros(n, n + 1);
      ++n;
      ++j;
      continue;
    }
    if (i == valueCount) break;
    if (code == 1) {
      if (j + 1 == codeCount) break;
      const size_t run = (size_t{codes[j + 1]} << valueBits) + values[i] + 1;
      const size_t end = n + std::min(run, total - n);
      sink.Zeros(n, end);
      n = end;
      j += 2;
    } else {
      sink.Value(n++, code == 2 ? int32_t{values[i]} : -int32_t{values[i]});
      ++j;
    }
    ++i;
  }
  sink.Zeros(n, total);
}

// f = 1 / s rounded to double, 0 for a band whose scale is 0.
double BandFactor(double scale) {
  return scale != 0 ? static_cast<double>(1.0L / scale) : 0.0;
}

// Writes dequantised coefficients straight from the symbols, without an
// integer plane: each position's band factor follows from its row and
// column. Only for factors that are finite and not negative, where every
// zero integer gives +0 whatever its band, so runs of zeros need no factor.
class DequantisingSink {
 public:
  DequantisingSink(double* plane, int width, int height, int levels, const HwlTable& table)
      : plane_(plane), width_(width), height_(height), levels_(levels) {
    for (int p = 0; p <= levels + 1; ++p) factors_[p] = BandFactor(table[p]);
    rowClass_ = RowClass(0);
    Enter(0);
  }

  // True when the factors allow this sink (see above).
  bool Usable() const {
    for (int p = 0; p <= levels_ + 1; ++p)
      if (!(factors_[p] >= 0 && factors_[p] <= std::numeric_limits<double>::max())) return false;
    return true;
  }

  void Zeros(size_t n, size_t end) { std::fill(plane_ + n, plane_ + end, 0.0); }

  void Value(size_t n, int32_t q) {
    while (n >= segmentEnd_) Advance();
    plane_[n] = q * factor_;  // |q| < 2^8: one rounding, as DequantisePlane does it
  }

 private:
  // The pass whose bands a row's positions can belong to at most: the
  // largest p <= L + 1 with y < H >> p (L + 1 stands for the LL band).
  int RowClass(int y) const {
    int p = levels_ + 1;
    while (y >= height_ >> p) --p;
    return p;
  }

  // Segment k of a row spans the columns of pass L + 1 - k: 0 .. W >> (L +
  // 1) for k = 0, then W >> (L + 2 - k) .. W >> (L + 1 - k). A position's
  // band is the smaller of its column's pass and its row's class.
  void Enter(int segment) {
    segment_ = segment;
    const int pass = levels_ + 1 - segment;
    segmentEnd_ = rowStart_ + (size_t(width_) >> pass);
    factor_ = factors_[std::min(pass, rowClass_)];
  }

  void Advance() {
    if (segment_ == levels_ + 1) {
      rowStart_ += size_t(width_);
      rowClass_ = RowClass(++row_);
      Enter(0);
    } else {
      Enter(segment_ + 1);
    }
  }

  double* plane_;
  int width_, height_, levels_;
  double factors_[kHwlTableEntries];
  int row_ = 0, rowClass_ = 0, segment_ = 0;
  size_t rowStart_ = 0, segmentEnd_ = 0;
  double factor_ = 0;
};

// [SECTION] Wavelet synthesis

// Plain synthesis of one pair: (lo + d) k and (lo - d) k, each formed in
// long double and stored once.
inline void PlainPair(double lo, double d, double& upper, double& lower) {
  const long double k = kHwlHaarK;
  upper = static_cast<double>((static_cast<long double>(lo) + d) * k);
  lower = static_cast<double>((static_cast<long double>(lo) - d) * k);
}

// Plain synthesis of a whole line of pairs, with no test in the loop: the
// x87 arithmetic then reads and writes memory directly instead of passing
// every value through the SSE registers.
void PlainLine(const double* lo, const double* d, double* upper, double* lower, ptrdiff_t step,
               int count) {
  for (int j = 0; j < count; ++j) PlainPair(lo[j], d[j], upper[j * step], lower[j * step]);
}

// An interior pair whose detail is 0, smoothed by the rule written out at
// InverseWavelet (hwl_decoder.h). Its plain synthesis, lo k twice, is
// already stored; only the outputs that blend are overwritten. lo and d
// point at the pair's own low value and detail; neighbours are step apart.
// lo[-2 step] is read only when the pair is not the second of its line,
// lo[2 step] only when it is not the last but one.
inline void SmoothPair(const double* lo, const double* d, ptrdiff_t step, bool second,
                       bool lastButOne, double& upper, double& lower) {
  const long double k = kHwlHaarK;
  const double l = lo[0];
  const double before = lo[-step];
  const double after = lo[step];
  if (d[-step] == 0 && l != after && (lastButOne || after != lo[2 * step]))
    upper = static_cast<double>((l * 0.8L + before * 0.2L) * k);
  if (d[step] == 0 && l != before && (second || before != lo[-2 * step]))
    lower = static_cast<double>((l * 0.8L + after * 0.2L) * k);
}

// temp: stride x rows doubles shared by all passes of one call. Every pair
// is first synthesised plainly, then the interior pairs whose detail is 0
// are smoothed over it: with d = 0 the plain outputs are the unsmoothed
// lo k of the rule.
void InversePass(double* source, double* destination, int w, int h, int stride, int levels,
                 double* temp) {
  if (levels > 0) InversePass(source, source, w / 2, h / 2, stride, levels - 1, temp);
  const int hw = w / 2;
  const int hh = h / 2;
  // Vertical: source -> temp, a row of pairs at a time, so every read and
  // write runs along a row.
  for (int j = 0; j < hh; ++j) {
    const double* lo = source + ptrdiff_t{j} * stride;
    const double* d = lo + ptrdiff_t{hh} * stride;
    double* upper = temp + ptrdiff_t{2 * j} * stride;
    double* lower = upper + stride;
    PlainLine(lo, d, upper, lower, 1, w);
    if (j == 0 || j == hh - 1) continue;
    for (int x = 0; x < w; ++x) {
      if (d[x] == 0) SmoothPair(lo + x, d + x, stride, j == 1, j == hh - 2, upper[x], lower[x]);
    }
  }
  // Horizontal: temp -> destination. temp is not read again, so destination
  // may be source.
  for (int y = 0; y < h; ++y) {
    const double* lo = temp + ptrdiff_t{y} * stride;
    const double* d = lo + hw;
    double* out = destination + ptrdiff_t{y} * stride;
    PlainLine(lo, d, out, out + 1, 2, hw);
    for (int j = 1; j < hw - 1; ++j) {
      if (d[j] == 0) SmoothPair(lo + j, d + j, 1, j == 1, j == hw - 2, out[2 * j], out[2 * j + 1]);
    }
  }
}

// R, G, B of count elements. R and B are rounded to double before G uses
// them, so G reads them back from r and b. Each loop only moves values
// between memory and the x87 stack, which keeps them out of the SSE
// registers and off the stack in between.
void YuvToRgbLine(const double* y, const double* u, const double* v, double* r, double* g,
                  double* b, size_t count) {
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
  struct {
    int32_t* plane;
    void Zeros(size_t n, size_t end) { std::fill(plane + n, plane + end, 0); }
    void Value(size_t n, int32_t q) { plane[n] = q; }
  } sink{plane};
  ExpandSymbols(codes, codeCount, values, valueCount, size_t(width) * size_t(height), valueBits,
                sink);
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

// The coefficient planes of one picture and a wavelet working plane for
// each of the two threads that decode a colour picture's planes, in one
// block allocated per picture and not cleared: each step writes all it reads.
class PictureWork {
 public:
  explicit PictureWork(const HwlHeader& header)
      : count_(PixelCount(header)),
        planes_(PlaneCount(header)),
        temps_(planes_ == 1 ? 1 : 2),
        doubles_(std::make_unique_for_overwrite<double[]>(count_ * (planes_ + temps_))) {}

  double* Plane(int c) { return doubles_.get() + count_ * c; }
  // Working plane of thread half (0 or 1; grey pictures have only 0).
  double* Temp(int half) { return doubles_.get() + count_ * (planes_ + half); }

 private:
  size_t count_;
  int planes_, temps_;
  std::unique_ptr<double[]> doubles_;
};

// One channel's symbols into its coefficient plane: straight through the
// dequantising sink, or for tables it cannot take (a band scale so small
// that its factor overflows, a negative or NaN scale) through an integer
// plane and DequantisePlane.
void ExpandChannel(const HwlHeader& header, int c, const ChannelBlock& block, const HwlTable& table,
                   double* plane) {
  const int width = header.Width, height = header.Height, levels = header.Levels;
  DequantisingSink sink(plane, width, height, levels, table);
  if (sink.Usable()) {
    ExpandSymbols(block.Codes(), header.CodeCount[c], block.Values(), header.ValueCount[c],
                  PixelCount(header), header.ValueBits[c], sink);
    return;
  }
  const auto ints = std::make_unique_for_overwrite<int32_t[]>(PixelCount(header));
  DecodeSymbols(ints.get(), block.Codes(), header.CodeCount[c], block.Values(),
                header.ValueCount[c], width, height, header.ValueBits[c]);
  DequantisePlane(ints.get(), plane, width, height, levels, table);
}

// Decodes the planes of a picture whose tables and channel blocks are read,
// and stores its pixels. A colour picture's three planes go to two threads,
// the next plane to whichever is free, and each stores half of the pixels;
// every plane and every pixel comes out the same on either thread.
void DecodePicture(const HwlHeader& header, const HwlTable tables[3],
                   std::vector<ChannelBlock>& blocks, PictureWork& work, uint8_t* out) {
  const int width = header.Width, height = header.Height, levels = header.Levels;
  auto decodePlane = [&](int c, int half) {
    blocks[c].Unpack();
    ExpandChannel(header, c, blocks[c], tables[c], work.Plane(c));
    InversePass(work.Plane(c), work.Plane(c), width, height, width, levels, work.Temp(half));
  };
  if (blocks.size() == 1) {
    decodePlane(0, 0);
    StoreGrey(work.Plane(0), out, width, height);
    return;
  }
  std::atomic<int> nextPlane{0};
  RunOnTwoThreads([&](int half) {
    for (int c; (c = nextPlane.fetch_add(1)) < 3;) decodePlane(c, half);
  });
  const size_t count = PixelCount(header);
  RunOnTwoThreads([&](int half) {
    const size_t first = half == 0 ? 0 : count / 2;
    const size_t end = half == 0 ? count / 2 : count;
    StoreYuvAsBgr(work.Plane(0) + first, work.Plane(1) + first, work.Plane(2) + first,
                  out + 4 * first, end - first);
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
      const size_t count = PixelCount(read);
      fresh = std::make_unique_for_overwrite<uint8_t[]>(planeCount == 1 ? count : count * 4);
      out = fresh.get();
    }
    PictureWork work(read);
    HwlTable tables[3] = {};
    HwlTable* const tablePointers[3] = {&tables[0], &tables[1], &tables[2]};
    ReadTables(stream, read, tablePointers);
    std::vector<ChannelBlock> blocks;
    blocks.reserve(planeCount);
    for (int c = 0; c < planeCount; ++c) blocks.emplace_back(read, c).Read(stream);
    DecodePicture(read, tables, blocks, work, out);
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
