#include "hwl/hwl_decoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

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

// One channel block: codes, values, then the integer plane.
void ReadChannel(HwlStream& stream, const HwlHeader& header, int c, int32_t* plane) {
  const uint32_t codeCount = header.CodeCount[c];
  const uint32_t valueCount = header.ValueCount[c];
  const int bits = header.ValueBits[c];

  std::vector<uint8_t> packed(CodeBytes(header, c));
  stream.ReadExactly(packed.data(), packed.size());
  std::vector<uint8_t> codes(codeCount);
  for (uint32_t k = 0; k < codeCount; ++k) codes[k] = (packed[k / 4] >> (2 * (k % 4))) & 3;

  packed.assign(ValueBytes(header, c), 0);
  stream.ReadExactly(packed.data(), packed.size());
  std::vector<uint8_t> values;
  if (bits == 8) {
    values = std::move(packed);
  } else {
    values.resize(valueCount);
    const unsigned mask = (1u << bits) - 1;
    uint64_t p = 0;
    for (uint32_t k = 0; k < valueCount; ++k, p += bits) {
      const unsigned shift = p % 8;
      unsigned value = (packed[p / 8] >> shift) & mask;
      if (shift + bits > 8) {
        const unsigned high = (p + bits) % 8;  // bits taken from the next byte
        value |= (packed[p / 8 + 1] & ((1u << high) - 1)) << (8 - shift);
      }
      values[k] = static_cast<uint8_t>(value);
    }
  }
  DecodeSymbols(plane, codes.data(), codeCount, values.data(), valueCount, header.Width,
                header.Height, bits);
}

// [SECTION] Wavelet synthesis

// One pair of a line: lo(j) = lo[j * step], d(j) = d[j * step], half pairs.
// Pairs whose detail is 0 are blended towards their neighbours unless they
// sit on an edge of the line or next to a flat stretch. Equality tests are on
// the stored doubles; the blend is formed in long double and stored once.
inline void SynthesisePair(const double* lo, const double* d, ptrdiff_t step, int j, int half,
                           double& upper, double& lower) {
  const long double k = kHwlHaarK;
  const double l = lo[j * step];
  const double dj = d[j * step];
  if (j == 0 || j == half - 1 || dj != 0) {
    upper = static_cast<double>((static_cast<long double>(l) + dj) * k);
    lower = static_cast<double>((static_cast<long double>(l) - dj) * k);
    return;
  }
  // Interior pair (1 <= j <= half - 2): lo(j - 1) and lo(j + 1) exist; lo(j - 2)
  // and lo(j + 2) are read only where the edge tests allow.
  const double before = lo[(j - 1) * step];
  const double after = lo[(j + 1) * step];
  if (d[(j - 1) * step] == 0 && l != after && (j == half - 2 || after != lo[(j + 2) * step]))
    upper = static_cast<double>((l * 0.8L + before * 0.2L) * k);
  else
    upper = static_cast<double>(l * k);
  if (d[(j + 1) * step] == 0 && l != before && (j == 1 || before != lo[(j - 2) * step]))
    lower = static_cast<double>((l * 0.8L + after * 0.2L) * k);
  else
    lower = static_cast<double>(l * k);
}

// temp: stride x rows doubles shared by all passes of one call.
void InversePass(double* source, double* destination, int w, int h, int stride, int levels,
                 double* temp) {
  if (levels > 0) InversePass(source, source, w / 2, h / 2, stride, levels - 1, temp);
  const int hw = w / 2;
  const int hh = h / 2;
  // Vertical: source -> temp, a row of pairs at a time.
  for (int j = 0; j < hh; ++j) {
    double* upper = temp + ptrdiff_t{2 * j} * stride;
    double* lower = upper + stride;
    for (int x = 0; x < w; ++x)
      SynthesisePair(source + x, source + ptrdiff_t{hh} * stride + x, stride, j, hh, upper[x],
                     lower[x]);
  }
  // Horizontal: temp -> destination. temp is not read again, so destination
  // may be source.
  for (int y = 0; y < h; ++y) {
    const double* row = temp + ptrdiff_t{y} * stride;
    double* out = destination + ptrdiff_t{y} * stride;
    for (int j = 0; j < hw; ++j)
      SynthesisePair(row, row + hw, 1, j, hw, out[2 * j], out[2 * j + 1]);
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

HwlError CheckHwlHeader(const HwlHeader& header) {
  const int planes = PlaneCount(header);
  if (planes == 0) return HwlError::None;  // nothing will be decoded
  if (header.Levels > kHwlMaxLevels) return HwlError::Malformed;
  for (int c = 0; c < planes; ++c)
    if (header.ValueBits[c] < 1 || header.ValueBits[c] > kHwlMaxValueBits)
      return HwlError::Malformed;
  const unsigned block = 1u << (header.Levels + 1);
  if (header.Width == 0 || header.Height == 0 || header.Width % block != 0 ||
      header.Height % block != 0)
    return HwlError::Malformed;
  if (uint32_t{header.Width} * header.Height > kHwlMaxPixels) return HwlError::Malformed;
  return HwlError::None;
}

void DecodeSymbols(int32_t* plane, const uint8_t* codes, uint32_t codeCount, const uint8_t* values,
                   uint32_t valueCount, int width, int height, int valueBits) {
  const size_t total = size_t(width) * size_t(height);
  std::fill(plane, plane + total, 0);
  size_t n = 0;
  uint32_t j = 0;
  uint32_t i = 0;
  while (n < total && j < codeCount) {
    const uint8_t code = codes[j];
    if (code == 0) {
      ++n;
      ++j;
      continue;
    }
    if (i == valueCount) break;
    if (code == 1) {
      if (j + 1 == codeCount) break;
      const size_t run = (size_t{codes[j + 1]} << valueBits) + values[i] + 1;
      n += std::min(run, total - n);  // the plane is already 0 there
      j += 2;
    } else {
      plane[n] = code == 2 ? values[i] : -int32_t{values[i]};
      ++n;
      ++j;
    }
    ++i;
  }
}

void DequantisePlane(const int32_t* ints, double* coefficients, int width, int height, int levels,
                     const HwlTable& table) {
  // f = 1 / s rounded to double; coefficient = q * f rounded to double.
  auto factor = [](double scale) { return scale != 0 ? static_cast<double>(1.0L / scale) : 0.0; };
  auto dequantise = [&](int y, int x0, int x1, double f) {
    for (int x = x0; x < x1; ++x) {
      const size_t n = size_t(y) * width + x;
      coefficients[n] = static_cast<double>(static_cast<long double>(ints[n]) * f);
    }
  };
  for (int p = 0; p <= levels; ++p) {
    const double f = factor(table[p]);
    const int w = width >> p, h = height >> p;
    for (int y = 0; y < h; ++y) dequantise(y, y < h / 2 ? w / 2 : 0, w, f);
  }
  const double f = factor(table[levels + 1]);
  for (int y = 0; y < height >> (levels + 1); ++y) dequantise(y, 0, width >> (levels + 1), f);
}

void InverseWavelet(double* source, double* destination, int w, int h, int stride, int rows,
                    int levels) {
  std::vector<double> temp(size_t(stride) * rows);
  InversePass(source, destination, w, h, stride, levels, temp.data());
}

void YuvToRgbPlanes(double* y, double* u, double* v, double* r, double* g, double* b, int w, int h,
                    int stride, int rows, int levels) {
  const size_t count = size_t(stride) * rows;
  std::vector<double> ty(count), tu(count), tv(count);
  InverseWavelet(y, ty.data(), w, h, stride, rows, levels);
  InverseWavelet(u, tu.data(), w, h, stride, rows, levels);
  InverseWavelet(v, tv.data(), w, h, stride, rows, levels);
  for (size_t n = 0; n < count; ++n) {
    // R and B are rounded to double before G uses them.
    r[n] = static_cast<double>(tv[n] * 1.140251L + ty[n]);
    b[n] = static_cast<double>(tu[n] * 2.028398L + ty[n]);
    g[n] = static_cast<double>((ty[n] - r[n] * 0.3L - b[n] * 0.11L) * 1.694915L);
  }
}

uint8_t StoreSample(double value) {
  // NaN (from a table entry of NaN or a denormal scale) falls through to 0.
  if (value > 0 && value < 255) return static_cast<uint8_t>(std::nearbyint(value));
  return value >= 255 ? 255 : 0;
}

void StoreGrey(const double* coefficients, uint8_t* pixels, int width, int height) {
  const size_t count = size_t(width) * height;
  for (size_t n = 0; n < count; ++n) pixels[n] = StoreSample(coefficients[n]);
}

void StoreBgr(const double* r, const double* g, const double* b, uint8_t* pixels, int width,
              int height) {
  const size_t count = size_t(width) * height;
  for (size_t n = 0; n < count; ++n) {
    pixels[4 * n + 0] = StoreSample(b[n]);
    pixels[4 * n + 1] = StoreSample(g[n]);
    pixels[4 * n + 2] = StoreSample(r[n]);
    pixels[4 * n + 3] = 0;
  }
}

// [SECTION] Reading files and streams

HwlError ReadHwlHeader(const std::string& fileName, HwlHeader& header) {
  HwlFileStream file(fileName, HwlFileStream::Mode::Read);
  if (!file.IsOpen()) return HwlError::NotFound;
  uint8_t bytes[kHwlHeaderSize];
  try {
    file.ReadExactly(bytes, sizeof bytes);
  } catch (const HwlStreamError&) {
    return HwlError::ShortRead;
  }
  UnpackHwlHeader(bytes, header);
  return HwlError::None;
}

HwlError ReadHwlPlanesFromStream(HwlStream& stream, std::span<int32_t> plane0,
                                 std::span<int32_t> plane1, std::span<int32_t> plane2,
                                 HwlTable& table0, HwlTable& table1, HwlTable& table2) {
  uint8_t bytes[kHwlHeaderSize];
  stream.ReadExactly(bytes, sizeof bytes);
  HwlHeader header;
  UnpackHwlHeader(bytes, header);
  if (const HwlError error = CheckHwlHeader(header); error != HwlError::None) return error;
  const int planeCount = PlaneCount(header);
  if (planeCount == 0) return HwlError::None;

  const std::span<int32_t> planes[3] = {plane0, plane1, plane2};
  HwlTable* tables[3] = {&table0, &table1, &table2};
  for (int c = 0; c < planeCount; ++c)
    if (planes[c].size() < PixelCount(header)) return HwlError::Malformed;
  if (stream.Remaining() < BodyBytes(header)) throw HwlStreamError(kHwlStreamReadError);

  for (int c = 0; c < planeCount; ++c) ReadTable(stream, header.Levels, *tables[c]);
  for (int c = 0; c < planeCount; ++c) ReadChannel(stream, header, c, planes[c].data());
  return HwlError::None;
}

HwlError ReadHwlPlanes(const std::string& fileName, std::span<int32_t> plane0,
                       std::span<int32_t> plane1, std::span<int32_t> plane2, HwlTable& table0,
                       HwlTable& table1, HwlTable& table2) {
  HwlFileStream file(fileName, HwlFileStream::Mode::Read);
  if (!file.IsOpen()) return HwlError::NotFound;
  try {
    return ReadHwlPlanesFromStream(file, plane0, plane1, plane2, table0, table1, table2);
  } catch (const HwlStreamError&) {
    return HwlError::ShortRead;
  }
}

HwlError LoadHwlImageFromStream(std::unique_ptr<uint8_t[]>& pixels, HwlHeader& header,
                                HwlStream& stream, bool allocate) {
  const uint64_t start = stream.Position();
  uint8_t bytes[kHwlHeaderSize];
  stream.ReadExactly(bytes, sizeof bytes);
  HwlHeader read;
  UnpackHwlHeader(bytes, read);
  if (const HwlError error = CheckHwlHeader(read); error != HwlError::None) return error;
  header = read;
  const int planeCount = PlaneCount(read);
  if (planeCount == 0) return HwlError::None;
  // A file shorter than its counts fails here, before any allocation.
  if (stream.Remaining() < BodyBytes(read)) throw HwlStreamError(kHwlStreamReadError);

  const int width = read.Width, height = read.Height, levels = read.Levels;
  const size_t count = PixelCount(read);
  try {
    std::unique_ptr<uint8_t[]> fresh;
    uint8_t* out = pixels.get();
    if (allocate) {
      fresh.reset(new uint8_t[planeCount == 1 ? count : count * 4]);
      out = fresh.get();
    }
    stream.SetPosition(start);
    HwlTable tables[3] = {};
    if (planeCount == 1) {
      std::vector<int32_t> ints(count);
      std::vector<double> coefficients(count), samples(count);
      const HwlError error =
          ReadHwlPlanesFromStream(stream, ints, {}, {}, tables[0], tables[1], tables[2]);
      if (error != HwlError::None) return error;
      DequantisePlane(ints.data(), coefficients.data(), width, height, levels, tables[0]);
      InverseWavelet(coefficients.data(), samples.data(), width, height, width, height, levels);
      StoreGrey(samples.data(), out, width, height);
    } else {
      std::vector<int32_t> ints[3] = {std::vector<int32_t>(count), std::vector<int32_t>(count),
                                      std::vector<int32_t>(count)};
      const HwlError error = ReadHwlPlanesFromStream(stream, ints[0], ints[1], ints[2], tables[0],
                                                     tables[1], tables[2]);
      if (error != HwlError::None) return error;
      std::vector<double> yuv[3], rgb[3];
      for (int c = 0; c < 3; ++c) {
        yuv[c].resize(count);
        DequantisePlane(ints[c].data(), yuv[c].data(), width, height, levels, tables[c]);
        std::vector<int32_t>().swap(ints[c]);
        rgb[c].resize(count);
      }
      YuvToRgbPlanes(yuv[0].data(), yuv[1].data(), yuv[2].data(), rgb[0].data(), rgb[1].data(),
                     rgb[2].data(), width, height, width, height, levels);
      StoreBgr(rgb[0].data(), rgb[1].data(), rgb[2].data(), out, width, height);
    }
    if (allocate) pixels = std::move(fresh);
  } catch (const std::bad_alloc&) {
    // A header can ask for up to 65535 x 65535 pixels; one this process cannot
    // hold is refused rather than half decoded.
    return HwlError::Malformed;
  }
  return HwlError::None;
}

HwlError LoadHwlImage(std::unique_ptr<uint8_t[]>& pixels, HwlHeader& header,
                      const std::string& fileName, bool allocate) {
  HwlFileStream file(fileName, HwlFileStream::Mode::Read);
  if (!file.IsOpen()) return HwlError::NotFound;
  try {
    return LoadHwlImageFromStream(pixels, header, file, allocate);
  } catch (const HwlStreamError&) {
    return HwlError::ShortRead;
  }
}
