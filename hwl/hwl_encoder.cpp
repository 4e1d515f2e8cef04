#include "hwl/hwl_encoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

// [SECTION] Bands

// Calls visit(n) for every position of the detail bands of pass p.
template <typename Visit>
void ForEachDetail(int width, int height, int p, Visit visit) {
  const int w = width >> p, h = height >> p;
  for (int y = 0; y < h; ++y)
    for (int x = y < h / 2 ? w / 2 : 0; x < w; ++x) visit(size_t(y) * width + x);
}

template <typename Visit>
void ForEachLowPass(int width, int height, int levels, Visit visit) {
  const int w = width >> (levels + 1), h = height >> (levels + 1);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) visit(size_t(y) * width + x);
}

// The band of every position of a plane, as the pass whose scale it takes
// (levels + 1 for the LL band): the smaller of its column's pass and its
// row's. Pass p's columns are W >> (p + 1) .. W >> p, the LL band's
// 0 .. W >> (levels + 1); rows likewise.
class BandMap {
 public:
  BandMap(int width, int height, int levels)
      : columns_(Classes(width, levels)), rows_(Classes(height, levels)) {}
  int Band(int x, int y) const { return std::min(columns_[x], rows_[y]); }
  // The pass of every column of row y at once.
  const uint8_t* Columns() const { return columns_.data(); }
  int RowPass(int y) const { return rows_[y]; }

 private:
  static std::vector<uint8_t> Classes(int size, int levels) {
    std::vector<uint8_t> classes(size);
    for (int i = 0; i < size; ++i) {
      int p = levels + 1;
      while (i >= size >> p) --p;
      classes[i] = static_cast<uint8_t>(p);
    }
    return classes;
  }

  std::vector<uint8_t> columns_, rows_;
};

// s = (2^b - 1) / max |c| of a band whose extremes are smallest and
// largest, 0 when both are 0. The integers use this extended quotient; only
// the table keeps it as a double: rounding s first moves products that sit
// near a half (regular gradients make many) to the other integer.
long double BandScale(double smallest, double largest, int valueBits) {
  if (smallest == 0 && largest == 0) return 0;
  const long double top = (1 << valueBits) - 1;
  return top / std::max(std::fabs(smallest), std::fabs(largest));
}

// Round(c x s), ties to even. The rounded product is an integer; through
// double it reaches int32 exactly, without the x87 conversion's two
// rounding-mode switches.
int32_t Quantise(double coefficient, long double scale) {
  return static_cast<int32_t>(static_cast<double>(std::rint(coefficient * scale)));
}

// Codes the integers at(0) .. at(total - 1) in order: codes.Put(code) and
// values.Put(value) for each symbol. at(n) is asked for n at most
// 2^(valueBits + 2) past the position being coded, never behind it.
template <class At, class Codes, class Values>
void CodeSymbols(At at, size_t total, int valueBits, Codes& codes, Values& values) {
  const size_t maxRun = size_t{1} << (valueBits + 2);
  const size_t shortRun = (valueBits + 4) / 2;
  const unsigned mask = (1u << valueBits) - 1;
  size_t n = 0;
  while (n < total) {
    const int32_t q = at(n);
    if (q == 0) {
      // Zeros after this one; the plane's last coefficient never joins a run.
      size_t run = 0;
      for (size_t p = n + 1; p + 1 < total && run < maxRun - 1 && at(p) == 0; ++p) ++run;
      if (run <= shortRun) {
        codes.Put(0);
        n += 1;
      } else {
        codes.Put(1);
        codes.Put(static_cast<uint8_t>(run >> valueBits));
        values.Put(static_cast<uint8_t>(run & mask));
        n += run + 1;
      }
    } else {
      codes.Put(q > 0 ? 2 : 3);
      values.Put(static_cast<uint8_t>(q > 0 ? q : -q));  // low 8 bits
      n += 1;
    }
  }
}

// [SECTION] Packing

// Codes, four to a byte, the first in the lowest bits. Room for most codes
// is set aside first (a code per coefficient): pages are taken from the
// system only as they are written, and the bytes are never moved to grow.
class CodePacker {
 public:
  explicit CodePacker(size_t most) { bytes_.reserve((most + 3) / 4); }
  void Put(uint8_t code) {
    pending_ |= (code & 3u) << (2 * (count_ % 4));
    if (++count_ % 4 == 0) {
      bytes_.push_back(static_cast<uint8_t>(pending_));
      pending_ = 0;
    }
  }
  uint32_t Count() const { return count_; }
  // Appends the last, partial byte, its unused high bits 0; called once,
  // after the last code.
  void Flush() {
    if (count_ % 4 != 0) bytes_.push_back(static_cast<uint8_t>(pending_));
  }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  uint32_t count_ = 0;
  unsigned pending_ = 0;  // the codes of the byte not yet complete
  std::vector<uint8_t> bytes_;
};

// Values of bits bits each, least significant bit first, appended to a
// byte array that has room set aside for them.
class ValuePacker {
 public:
  ValuePacker(int bits, std::vector<uint8_t>& out)
      : bits_(bits), mask_((1u << bits) - 1), bytes_(out) {}
  void Put(uint8_t value) {
    accumulator_ |= (value & mask_) << held_;
    held_ += bits_;
    ++count_;
    while (held_ >= 8) {
      bytes_.push_back(static_cast<uint8_t>(accumulator_));
      accumulator_ >>= 8;
      held_ -= 8;
    }
  }
  uint32_t Count() const { return count_; }
  // Appends the last, partial byte, its unused high bits 0.
  void Flush() {
    if (held_ > 0) bytes_.push_back(static_cast<uint8_t>(accumulator_));
    accumulator_ = 0;
    held_ = 0;
  }

 private:
  int bits_;
  unsigned mask_;
  unsigned accumulator_ = 0;
  int held_ = 0;
  uint32_t count_ = 0;
  std::vector<uint8_t>& bytes_;
};

// Room for the values of count coefficients of bits bits.
size_t MostValueBytes(size_t count, int bits) {
  return (count * bits + 7) / 8;
}

// One plane's code and value streams, packed as they are coded; a plane of
// count coefficients never needs more codes or values than that.
struct PackedPlane {
  PackedPlane(int bits, size_t count) : codes(count), values(bits, valueBytes) {
    valueBytes.reserve(MostValueBytes(count, bits));
  }
  CodePacker codes;
  std::vector<uint8_t> valueBytes;
  ValuePacker values;

  // Records the counts in header's fields for plane c and writes the code
  // bytes, then the value bytes.
  void Write(HwlStream& stream, HwlHeader& header, int c) {
    codes.Flush();
    values.Flush();
    header.CodeCount[c] = codes.Count();
    header.ValueCount[c] = values.Count();
    stream.WriteExactly(codes.Bytes().data(), codes.Bytes().size());
    stream.WriteExactly(valueBytes.data(), valueBytes.size());
  }
};

// The table's levels + 2 doubles as the file stores them.
size_t TableBytes(const double* table, int levels, uint8_t* bytes) {
  const int entries = levels + 2;
  for (int i = 0; i < entries; ++i) {
    uint64_t bits;
    std::memcpy(&bits, &table[i], sizeof bits);
    for (int b = 0; b < 8; ++b) bytes[8 * i + b] = static_cast<uint8_t>(bits >> (8 * b));
  }
  return entries * sizeof(double);
}

void WriteTable(HwlStream& stream, const double* table, int levels) {
  uint8_t bytes[kHwlTableEntries * sizeof(double)];
  stream.WriteExactly(bytes, TableBytes(table, levels, bytes));
}

void WriteHeader(HwlStream& stream, const HwlHeader& header) {
  uint8_t bytes[kHwlHeaderSize];
  PackHwlHeader(header, bytes);
  stream.WriteExactly(bytes, sizeof bytes);
}

HwlHeader MakeHeader(int width, int height, int depth, int levels, const int bits[3]) {
  HwlHeader header{};
  std::memcpy(header.Magic, "HWL", 3);
  header.Width = static_cast<uint16_t>(width);
  header.Height = static_cast<uint16_t>(height);
  header.Depth = static_cast<uint8_t>(depth);
  header.Levels = static_cast<uint8_t>(levels);
  for (int c = 0; c < 3; ++c) header.ValueBits[c] = static_cast<uint8_t>(bits[c]);
  return header;
}

// An empty byte array with room for a whole file at its largest, a code
// and a value byte per coefficient: pages never written are never taken
// from the system, and the bytes never move to grow.
std::vector<uint8_t> Room(int width, int height, int levels, int planeCount) {
  std::vector<uint8_t> room;
  room.reserve(kHwlHeaderSize + size_t(planeCount) * ((levels + 2) * sizeof(double) +
                                                      2 * size_t(width) * height + 2));
  return room;
}

int PlaneCount(int depth) {
  return depth == kHwlColourDepth ? 3 : depth == kHwlGreyDepth ? 1 : 0;
}

// The quantised integers of a plane in raster order, made as the coder asks
// for them and kept for as far ahead as it looks (a run's length).
class QuantisedWindow {
 public:
  QuantisedWindow(const double* coefficients, const BandMap& bands, const long double* scales,
                  int width)
      : coefficients_(coefficients), bands_(bands), scales_(scales), width_(width) {}

  int32_t operator()(size_t n) {
    for (; made_ <= n; ++made_) {
      window_[made_ % kSize] = Quantise(coefficients_[made_], scales_[bands_.Band(x_, y_)]);
      if (++x_ == width_) {
        x_ = 0;
        ++y_;
      }
    }
    return window_[n % kSize];
  }

 private:
  static constexpr size_t kSize = 2048;  // above the longest run, 1024
  const double* coefficients_;
  const BandMap& bands_;
  const long double* scales_;
  int width_;
  size_t made_ = 0;
  int x_ = 0, y_ = 0;
  int32_t window_[kSize];
};

}  // namespace

// [SECTION] Transform

namespace {

// Columns of a strip the column step copies out at a time: wide enough that
// a strip's rows are whole cache lines and few pages are touched per row,
// small beside a plane (4 MB for 8192 rows).
constexpr int kStrip = 64;

// Working doubles one analysis pass over w x h needs.
size_t AnalysisTemp(int w, int h) {
  return std::max(size_t(w), size_t(h) * kStrip);
}

// One analysis pass over w x h: each row through temp back into
// destination, then the columns a strip at a time, each strip's rows copied
// to temp and written back as the low and the high half. Every row of
// source is read before the same row of destination is written, so the two
// may be the same plane; temp holds AnalysisTemp(w, h) doubles.
void AnalysisPass(const double* source, double* destination, int w, int h, int stride,
                  double* temp) {
  const long double k = kHwlHaarK;
  const int hw = w / 2, hh = h / 2;
  for (int y = 0; y < h; ++y) {
    const double* in = source + size_t(y) * stride;
    for (int x = 0; x < hw; ++x) {
      temp[x] = static_cast<double>((static_cast<long double>(in[2 * x]) + in[2 * x + 1]) * k);
      temp[hw + x] = static_cast<double>((static_cast<long double>(in[2 * x]) - in[2 * x + 1]) * k);
    }
    std::copy_n(temp, w, destination + size_t(y) * stride);
  }
  for (int x0 = 0; x0 < w; x0 += kStrip) {
    const int n = std::min(kStrip, w - x0);
    for (int y = 0; y < h; ++y) std::copy_n(destination + size_t(y) * stride + x0, n, temp + y * n);
    for (int y = 0; y < hh; ++y) {
      const double* upper = temp + size_t(2 * y) * n;
      const double* lower = upper + n;
      double* low = destination + size_t(y) * stride + x0;
      double* high = destination + size_t(hh + y) * stride + x0;
      for (int x = 0; x < n; ++x) {
        low[x] = static_cast<double>((static_cast<long double>(upper[x]) + lower[x]) * k);
        high[x] = static_cast<double>((static_cast<long double>(upper[x]) - lower[x]) * k);
      }
    }
  }
}

}  // namespace

void ForwardWavelet(const double* source, double* destination, int w, int h, int stride,
                    [[maybe_unused]] int rows, int levels) {
  // One working buffer for every pass; each pass writes all of it that it reads.
  const auto temp = std::make_unique_for_overwrite<double[]>(AnalysisTemp(w, h));
  AnalysisPass(source, destination, w, h, stride, temp.get());
  for (int p = 1; p <= levels; ++p)
    AnalysisPass(destination, destination, w >> p, h >> p, stride, temp.get());
}

namespace {

double Luma(double r, double g, double b) {
  return static_cast<double>(r * 0.3L + g * 0.59L + b * 0.11L);
}

// U (plane 1) or V (plane 2) from Y as stored (a double).
double Chroma(int plane, double r, double b, double y) {
  return plane == 1 ? static_cast<double>((b - static_cast<long double>(y)) * 0.493L)
                    : static_cast<double>((r - static_cast<long double>(y)) * 0.877L);
}

}  // namespace

double YuvOfRgb(int plane, double r, double g, double b) {
  const double y = Luma(r, g, b);
  return plane == 0 ? y : Chroma(plane, r, b, y);
}

void RgbToYuvPlanes(const double* r, const double* g, const double* b, double* y, double* u,
                    double* v, int w, int h, int stride, int rows, int levels) {
  // The conversion lands in y, u, v over the region the wavelet reads, and
  // the wavelet runs there in place; elements outside the region are left
  // as the caller had them.
  for (int row = 0; row < h; ++row) {
    const size_t start = size_t(row) * stride;
    for (size_t n = start; n < start + size_t(w); ++n) {
      y[n] = Luma(r[n], g[n], b[n]);
      u[n] = Chroma(1, r[n], b[n], y[n]);
      v[n] = Chroma(2, r[n], b[n], y[n]);
    }
  }
  ForwardWavelet(y, y, w, h, stride, rows, levels);
  ForwardWavelet(u, u, w, h, stride, rows, levels);
  ForwardWavelet(v, v, w, h, stride, rows, levels);
}

// [SECTION] Quantisation

int64_t ZeroSmallCoefficients(double* plane, double threshold, int width, int height, int levels) {
  int64_t zeroed = 0;
  const int llWidth = width >> (levels + 1), llHeight = height >> (levels + 1);
  for (int y = 0; y < height; ++y) {
    for (int x = y < llHeight ? llWidth : 0; x < width; ++x) {
      double& c = plane[size_t(y) * width + x];
      if (c != 0 && std::fabs(c) <= threshold) {
        c = 0;
        ++zeroed;
      }
    }
  }
  return zeroed;
}

int64_t CountZeros(const int32_t* ints, int width, int height) {
  int64_t zeros = 0;
  const size_t count = size_t(width) * height;
  for (size_t n = 0; n < count; ++n) zeros += ints[n] == 0;
  return zeros;
}

void QuantisePlane(const double* coefficients, int32_t* ints, int width, int height, int levels,
                   int valueBits, double* table) {
  auto quantiseBand = [&](auto forEach) {
    double smallest = 1e8, largest = -1e8;
    forEach([&](size_t n) {
      if (coefficients[n] < smallest) smallest = coefficients[n];
      if (coefficients[n] > largest) largest = coefficients[n];
    });
    const long double scale = BandScale(smallest, largest, valueBits);
    forEach([&](size_t n) { ints[n] = Quantise(coefficients[n], scale); });
    return static_cast<double>(scale);
  };
  for (int p = 0; p <= levels; ++p)
    table[p] = quantiseBand([&](auto visit) { ForEachDetail(width, height, p, visit); });
  table[levels + 1] =
      quantiseBand([&](auto visit) { ForEachLowPass(width, height, levels, visit); });
}

void QuantisePlanes(const double* y, const double* u, const double* v, int32_t* intsY,
                    int32_t* intsU, int32_t* intsV, int width, int height, int levels, int bitsY,
                    int bitsU, int bitsV, double* tableY, double* tableU, double* tableV) {
  QuantisePlane(y, intsY, width, height, levels, bitsY, tableY);
  QuantisePlane(u, intsU, width, height, levels, bitsU, tableU);
  QuantisePlane(v, intsV, width, height, levels, bitsV, tableV);
}

// [SECTION] Symbols

void EncodeSymbols(const int32_t* ints, uint8_t* codes, uint32_t& codeCount, uint8_t* values,
                   uint32_t& valueCount, int width, int height, int valueBits) {
  struct Bytes {
    uint8_t* bytes;
    uint32_t& count;
    void Put(uint8_t byte) { bytes[count++] = byte; }
  } codeOut{codes, codeCount}, valueOut{values, valueCount};
  CodeSymbols([&](size_t n) { return ints[n]; }, size_t(width) * height, valueBits, codeOut,
              valueOut);
}

// [SECTION] Writing

void WriteHwlStream(HwlStream& stream, const int32_t* intsY, const int32_t* intsU,
                    const int32_t* intsV, int width, int height, int depth, int levels,
                    const double* tableY, const double* tableU, const double* tableV, int bitsY,
                    int bitsU, int bitsV) {
  const int planeCount = PlaneCount(depth);
  if (planeCount == 0) return;
  const int bits[3] = {bitsY, bitsU, bitsV};
  HwlHeader header = MakeHeader(width, height, depth, levels, bits);
  const int32_t* planes[3] = {intsY, intsU, intsV};
  const double* tables[3] = {tableY, tableU, tableV};
  const size_t count = size_t(width) * height;
  for (int c = 0; c < planeCount; ++c) {
    PackedPlane packed(bits[c], count);
    const int32_t* ints = planes[c];
    CodeSymbols([&](size_t n) { return ints[n]; }, count, bits[c], packed.codes, packed.values);
    if (c == 0) {
      // The counts of planes 1 and 2 are not known yet; a colour header is
      // written again at the end.
      header.CodeCount[0] = packed.codes.Count();
      header.ValueCount[0] = packed.values.Count();
      WriteHeader(stream, header);
      for (int t = 0; t < planeCount; ++t) WriteTable(stream, tables[t], levels);
    }
    packed.Write(stream, header, c);
  }
  if (planeCount == 3) {
    stream.SetPosition(0);
    WriteHeader(stream, header);
  }
}

HwlPlaneWriter::HwlPlaneWriter(int width, int height, int depth, int levels, const int bits[3])
    : width_(width),
      height_(height),
      levels_(levels),
      planeCount_(PlaneCount(depth)),
      header_(MakeHeader(width, height, depth, levels, bits)),
      file_(Room(width, height, levels, planeCount_)) {
  // Header and tables are known at the end; their place is kept.
  file_.resize(kHwlHeaderSize + planeCount_ * (levels + 2) * sizeof(double));
}

void HwlPlaneWriter::AddPlane(const double* coefficients) {
  const int c = planesAdded_++;
  const int bits = header_.ValueBits[c];
  const size_t count = size_t(width_) * height_;
  const BandMap bands(width_, height_, levels_);
  double smallest[kHwlTableEntries], largest[kHwlTableEntries];
  std::fill_n(smallest, kHwlTableEntries, 1e8);
  std::fill_n(largest, kHwlTableEntries, -1e8);
  for (int y = 0; y < height_; ++y) {
    const double* row = coefficients + size_t(y) * width_;
    for (int x = 0; x < width_; ++x) {
      const int band = bands.Band(x, y);
      if (row[x] < smallest[band]) smallest[band] = row[x];
      if (row[x] > largest[band]) largest[band] = row[x];
    }
  }
  long double scales[kHwlTableEntries];
  for (int p = 0; p <= levels_ + 1; ++p) {
    scales[p] = BandScale(smallest[p], largest[p], bits);
    tables_[c][p] = static_cast<double>(scales[p]);
  }
  // The values go into the file straight away, behind room for the most
  // codes the plane can have, and move down behind its codes once these
  // are known: only the codes (a quarter byte a coefficient at most) are
  // held apart.
  const size_t start = file_.size();
  const size_t mostCodeBytes = (count + 3) / 4;
  file_.resize(start + mostCodeBytes);
  CodePacker codes(count);
  ValuePacker values(bits, file_);
  CodeSymbols(QuantisedWindow(coefficients, bands, scales, width_), count, bits, codes, values);
  codes.Flush();
  values.Flush();
  const std::vector<uint8_t>& codeBytes = codes.Bytes();
  std::copy(codeBytes.begin(), codeBytes.end(), file_.begin() + start);
  std::copy(file_.begin() + start + mostCodeBytes, file_.end(),
            file_.begin() + start + codeBytes.size());
  file_.resize(file_.size() - (mostCodeBytes - codeBytes.size()));
  header_.CodeCount[c] = codes.Count();
  header_.ValueCount[c] = values.Count();
}

std::vector<uint8_t> HwlPlaneWriter::Finish() {
  uint8_t head[kHwlHeaderSize];
  PackHwlHeader(header_, head);
  std::copy_n(head, kHwlHeaderSize, file_.begin());
  size_t at = kHwlHeaderSize;
  for (int c = 0; c < planeCount_; ++c) at += TableBytes(tables_[c], levels_, file_.data() + at);
  return std::move(file_);
}

bool WriteHwlFile(const std::string& fileName, const int32_t* intsY, const int32_t* intsU,
                  const int32_t* intsV, int width, int height, int depth, int levels,
                  const double* tableY, const double* tableU, const double* tableV, int bitsY,
                  int bitsU, int bitsV) {
  HwlFileStream file(fileName, HwlFileStream::Mode::Create);
  if (!file.IsOpen()) return false;
  try {
    WriteHwlStream(file, intsY, intsU, intsV, width, height, depth, levels, tableY, tableU, tableV,
                   bitsY, bitsU, bitsV);
  } catch (const HwlStreamError&) {
    return false;
  }
  return file.Close();
}
