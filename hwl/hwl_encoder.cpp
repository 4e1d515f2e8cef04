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

// [SECTION] Packing

// In place: codes[k] (one per byte) -> four per byte. Returns the byte count.
size_t PackCodes(uint8_t* codes, uint32_t count) {
  const size_t bytes = (size_t{count} + 3) / 4;
  for (size_t i = 0; i < bytes; ++i) {
    uint8_t byte = 0;
    for (size_t k = 4 * i; k < 4 * i + 4 && k < count; ++k) byte |= (codes[k] & 3) << (2 * (k % 4));
    codes[i] = byte;  // i <= 4 i: never overwrites a code still to be read
  }
  return bytes;
}

// In place: values[k] (one per byte) -> bits bits each, LSB first.
size_t PackValues(uint8_t* values, uint32_t count, int bits) {
  const size_t bytes = (uint64_t{count} * bits + 7) / 8;
  if (bits == 8) return bytes;
  const unsigned mask = (1u << bits) - 1;
  // Byte i collects from values k with k * bits < 8 (i + 1), all at k >= i:
  // writing byte i never clobbers a value still to be read.
  unsigned accumulator = 0;
  int held = 0;
  size_t out = 0;
  for (uint32_t k = 0; k < count; ++k) {
    accumulator |= (values[k] & mask) << held;
    held += bits;
    while (held >= 8) {
      values[out++] = static_cast<uint8_t>(accumulator);
      accumulator >>= 8;
      held -= 8;
    }
  }
  if (held > 0) values[out++] = static_cast<uint8_t>(accumulator);
  return out;
}

void WriteTable(HwlStream& stream, const double* table, int levels) {
  uint8_t bytes[kHwlTableEntries * sizeof(double)];
  const int entries = levels + 2;
  for (int i = 0; i < entries; ++i) {
    uint64_t bits;
    std::memcpy(&bits, &table[i], sizeof bits);
    for (int b = 0; b < 8; ++b) bytes[8 * i + b] = static_cast<uint8_t>(bits >> (8 * b));
  }
  stream.WriteExactly(bytes, entries * sizeof(double));
}

void WriteHeader(HwlStream& stream, const HwlHeader& header) {
  uint8_t bytes[kHwlHeaderSize];
  PackHwlHeader(header, bytes);
  stream.WriteExactly(bytes, sizeof bytes);
}

struct PlaneBlock {
  uint32_t codeCount = 0;
  uint32_t valueCount = 0;
  size_t codeBytes = 0;
  size_t valueBytes = 0;
};

PlaneBlock EncodePlane(const int32_t* ints, int width, int height, int bits, uint8_t* codes,
                       uint8_t* values) {
  PlaneBlock block;
  EncodeSymbols(ints, codes, block.codeCount, values, block.valueCount, width, height, bits);
  block.codeBytes = PackCodes(codes, block.codeCount);
  block.valueBytes = PackValues(values, block.valueCount, bits);
  return block;
}

}  // namespace

// [SECTION] Transform

namespace {

// One analysis pass, rows from source into temp, then columns from temp into
// destination: source is read completely before destination is written, so
// the two may be the same plane.
void AnalysisPass(const double* source, double* destination, int w, int h, int stride,
                  double* temp) {
  const long double k = kHwlHaarK;
  const int hw = w / 2, hh = h / 2;
  for (int y = 0; y < h; ++y) {
    const double* in = source + size_t(y) * stride;
    double* out = temp + size_t(y) * stride;
    for (int x = 0; x < hw; ++x) {
      out[x] = static_cast<double>((static_cast<long double>(in[2 * x]) + in[2 * x + 1]) * k);
      out[hw + x] = static_cast<double>((static_cast<long double>(in[2 * x]) - in[2 * x + 1]) * k);
    }
  }
  for (int y = 0; y < hh; ++y) {
    const double* upper = temp + size_t(2 * y) * stride;
    const double* lower = upper + stride;
    double* low = destination + size_t(y) * stride;
    double* high = destination + size_t(hh + y) * stride;
    for (int x = 0; x < w; ++x) {
      low[x] = static_cast<double>((static_cast<long double>(upper[x]) + lower[x]) * k);
      high[x] = static_cast<double>((static_cast<long double>(upper[x]) - lower[x]) * k);
    }
  }
}

}  // namespace

void ForwardWavelet(const double* source, double* destination, int w, int h, int stride, int rows,
                    int levels) {
  // One working plane for every pass; each pass writes all of it that it reads.
  const auto temp = std::make_unique_for_overwrite<double[]>(size_t(stride) * rows);
  AnalysisPass(source, destination, w, h, stride, temp.get());
  for (int p = 1; p <= levels; ++p)
    AnalysisPass(destination, destination, w >> p, h >> p, stride, temp.get());
}

void RgbToYuvPlanes(const double* r, const double* g, const double* b, double* y, double* u,
                    double* v, int w, int h, int stride, int rows, int levels) {
  // The conversion lands in y, u, v over the region the wavelet reads, and
  // the wavelet runs there in place; elements outside the region are left
  // as the caller had them.
  for (int row = 0; row < h; ++row) {
    const size_t start = size_t(row) * stride;
    for (size_t n = start; n < start + size_t(w); ++n) {
      // U and V use Y as stored (a double).
      y[n] = static_cast<double>(r[n] * 0.3L + g[n] * 0.59L + b[n] * 0.11L);
      u[n] = static_cast<double>((b[n] - static_cast<long double>(y[n])) * 0.493L);
      v[n] = static_cast<double>((r[n] - static_cast<long double>(y[n])) * 0.877L);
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
  const long double top = (1 << valueBits) - 1;
  // Scale each band so that its largest magnitude maps to 2^b - 1, then
  // round(c * s) with ties to even.
  auto quantiseBand = [&](auto forEach) {
    double smallest = 1e8, largest = -1e8;
    forEach([&](size_t n) {
      if (coefficients[n] < smallest) smallest = coefficients[n];
      if (coefficients[n] > largest) largest = coefficients[n];
    });
    // The products use the extended quotient; only the table keeps it as a
    // double. Rounding s first moves products that sit near a half (regular
    // gradients make many) to the other integer.
    long double scale = 0;
    if (smallest != 0 || largest != 0)
      scale = top / std::max(std::fabs(smallest), std::fabs(largest));
    // The rounded product is an integer; through double it reaches int32
    // exactly, without the x87 conversion's two rounding-mode switches.
    forEach([&](size_t n) {
      ints[n] = static_cast<int32_t>(static_cast<double>(std::rint(coefficients[n] * scale)));
    });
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
  const size_t total = size_t(width) * height;
  const size_t maxRun = size_t{1} << (valueBits + 2);
  const size_t shortRun = (valueBits + 4) / 2;
  const unsigned mask = (1u << valueBits) - 1;
  size_t n = 0;
  while (n < total) {
    const int32_t q = ints[n];
    if (q == 0) {
      // Zeros after this one; the plane's last coefficient never joins a run.
      size_t run = 0;
      for (size_t p = n + 1; p + 1 < total && ints[p] == 0 && run < maxRun - 1; ++p) ++run;
      if (run <= shortRun) {
        codes[codeCount++] = 0;
        n += 1;
      } else {
        codes[codeCount++] = 1;
        codes[codeCount++] = static_cast<uint8_t>(run >> valueBits);
        values[valueCount++] = static_cast<uint8_t>(run & mask);
        n += run + 1;
      }
    } else {
      codes[codeCount++] = q > 0 ? 2 : 3;
      values[valueCount++] = static_cast<uint8_t>(q > 0 ? q : -q);  // low 8 bits
      n += 1;
    }
  }
}

// [SECTION] Writing

void WriteHwlStream(HwlStream& stream, const int32_t* intsY, const int32_t* intsU,
                    const int32_t* intsV, int width, int height, int depth, int levels,
                    const double* tableY, const double* tableU, const double* tableV, int bitsY,
                    int bitsU, int bitsV) {
  if (depth != kHwlGreyDepth && depth != kHwlColourDepth) return;
  HwlHeader header{};
  std::memcpy(header.Magic, "HWL", 3);
  header.Width = static_cast<uint16_t>(width);
  header.Height = static_cast<uint16_t>(height);
  header.Depth = static_cast<uint8_t>(depth);
  header.Levels = static_cast<uint8_t>(levels);
  header.ValueBits[0] = static_cast<uint8_t>(bitsY);
  header.ValueBits[1] = static_cast<uint8_t>(bitsU);
  header.ValueBits[2] = static_cast<uint8_t>(bitsV);

  // Every code and every value takes at most one byte per coefficient before
  // packing, which happens in place.
  const size_t count = size_t(width) * height;
  const auto codes = std::make_unique_for_overwrite<uint8_t[]>(count);
  const auto values = std::make_unique_for_overwrite<uint8_t[]>(count);
  const int32_t* planes[3] = {intsY, intsU, intsV};
  const double* tables[3] = {tableY, tableU, tableV};
  const int bits[3] = {bitsY, bitsU, bitsV};
  const int planeCount = depth == kHwlColourDepth ? 3 : 1;

  for (int c = 0; c < planeCount; ++c) {
    const PlaneBlock block =
        EncodePlane(planes[c], width, height, bits[c], codes.get(), values.get());
    header.CodeCount[c] = block.codeCount;
    header.ValueCount[c] = block.valueCount;
    if (c == 0) {
      // The counts of planes 1 and 2 are not known yet; a colour header is
      // written again at the end.
      WriteHeader(stream, header);
      for (int t = 0; t < planeCount; ++t) WriteTable(stream, tables[t], levels);
    }
    stream.WriteExactly(codes.get(), block.codeBytes);
    stream.WriteExactly(values.get(), block.valueBytes);
  }
  if (planeCount == 3) {
    stream.SetPosition(0);
    WriteHeader(stream, header);
  }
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
