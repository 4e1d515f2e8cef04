// Combine and colour operations: pixel-by-pixel, channel-by-channel maps of
// one or two source layers into a target layer. None of them looks at a
// neighbour, so source and target may be the same layer and a combiner may
// name one layer twice; each reads a byte before it writes that byte.
//
// Precision: products and sums are formed in long double and rounded to
// single (float) exactly where a value is declared float below; byte stores
// go through clampToByte (clamped) or wrapToByte (low 8 bits of Trunc).
// Per-value tables are filled with the very expression the per-pixel loop
// would evaluate, so they change the speed, never a result.
//
// Layer arguments outside 0..5, or calls without allocated layers, do
// nothing. randCombineLayers builds its result in ScratchLayer: it does
// nothing when a source is ScratchLayer (the grey fill would destroy it);
// ScratchLayer as its target is fine.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "texgen/operations.h"
#include "texgen/texgen.h"

namespace texgen {

namespace {

constexpr long double OneOver255 = 0.00392156862745L;  // mulLayers' rescale, as written
constexpr uint32_t RandCombineSeed = 45390954;  // 0x2B49C6A: the dissolve is the same every run
constexpr uint8_t RandCombineGrey = 127;        // background where no pixel is copied

using ByteTable = std::array<uint8_t, 256>;

// Applies one table per channel: target byte = table[channel][source byte].
void applyTables(int32_t source, int32_t target, const std::array<ByteTable, 3>& tables) {
  const uint8_t* in = layerData(source);
  uint8_t* out = layerData(target);
  if (in == nullptr || out == nullptr) return;
  const std::size_t bytes = layerBytes();
  for (std::size_t i = 0; i < bytes; i += 3) {
    out[i] = tables[0][in[i]];
    out[i + 1] = tables[1][in[i + 1]];
    out[i + 2] = tables[2][in[i + 2]];
  }
}

// One table per channel from f(channel, byte).
template <class F>
std::array<ByteTable, 3> makeTables(F f) {
  std::array<ByteTable, 3> tables;
  for (int c = 0; c < 3; ++c) {
    for (int v = 0; v < 256; ++v) tables[c][v] = f(c, v);
  }
  return tables;
}

// target byte = combine(a, b) over every byte of the two sources. combine
// depends on a and b alone, so each pair is evaluated once and remembered
// (-1: not yet): extended arithmetic is slow where it is done in software.
template <class F>
void combineBytes(int32_t sourceA, int32_t sourceB, int32_t target, F combine) {
  const uint8_t* a = layerData(sourceA);
  const uint8_t* b = layerData(sourceB);
  uint8_t* out = layerData(target);
  if (a == nullptr || b == nullptr || out == nullptr) return;
  std::vector<int16_t> known(256 * 256, -1);
  const std::size_t bytes = layerBytes();
  for (std::size_t i = 0; i < bytes; ++i) {
    int16_t& result = known[a[i] << 8 | b[i]];
    if (result < 0) result = combine(a[i], b[i]);
    out[i] = uint8_t(result);
  }
}

// Every byte value times a weight, exact in double as at extended precision
// (8 x 24 bits): comparisons of these are the extended ones.
std::array<double, 256> weighted(float weight) {
  std::array<double, 256> products;
  for (int v = 0; v < 256; ++v) products[v] = double(v) * weight;
  return products;
}

// Trunc(v * weight) reduced to its low byte: the bitwise combiners only keep
// the low byte of their integer result, and the low byte of (x op y) is
// (low byte of x) op (low byte of y).
ByteTable truncatedLowBytes(float weight) {
  ByteTable bytes;
  for (int v = 0; v < 256; ++v) bytes[v] = wrapToByte(static_cast<long double>(v) * weight);
  return bytes;
}

// Per-pixel HSV round trip shared by scaleLayerHSV and adjustLayerHSV. A
// pixel's result depends on its colour alone: the last results are kept in
// a small cache by colour, since textures repeat colours and the round
// trip's extended arithmetic is slow where it is done in software.
template <class F>
void mapHsv(int32_t source, int32_t target, F change) {
  const uint8_t* in = layerData(source);
  uint8_t* out = layerData(target);
  if (in == nullptr || out == nullptr) return;
  constexpr int CacheBits = 14;
  struct Cached {
    uint32_t colourPlusOne = 0;  // 0: empty
    Rgb result;
  };
  std::vector<Cached> cache(std::size_t{1} << CacheBits);
  const std::size_t bytes = layerBytes();
  for (std::size_t i = 0; i < bytes; i += 3) {
    const uint32_t colour = uint32_t(in[i]) << 16 | uint32_t(in[i + 1]) << 8 | in[i + 2];
    Cached& cached = cache[(colour * 2654435761u) >> (32 - CacheBits)];
    if (cached.colourPlusOne != colour + 1) {
      float h, s, v;
      rgbToHsv(in[i], in[i + 1], in[i + 2], h, s, v);
      change(h, s, v);  // rounds each to single
      s = std::clamp(s, 0.0f, 1.0f);
      v = std::clamp(v, 0.0f, 255.0f);
      float r, g, b;
      hsvToRgb(h, s, v, r, g, b);
      cached = {colour + 1, {wrapToByte(r), wrapToByte(g), wrapToByte(b)}};
    }
    out[i] = cached.result.r;
    out[i + 1] = cached.result.g;
    out[i + 2] = cached.result.b;
  }
}

using Histograms = std::array<std::array<uint32_t, 256>, 3>;

// Counts of every value per channel; a layer has at most 8192^2 pixels, so
// the counters cannot overflow.
bool buildHistograms(const uint8_t* in, Histograms& histograms) {
  if (in == nullptr) return false;
  for (auto& h : histograms) h.fill(0);
  const std::size_t bytes = layerBytes();
  for (std::size_t i = 0; i < bytes; i += 3) {
    ++histograms[0][in[i]];
    ++histograms[1][in[i + 1]];
    ++histograms[2][in[i + 2]];
  }
  return true;
}

// table[i] = Round(acc) after acc += histogram[i] * k, acc and the sum single.
ByteTable cumulativeTable(const std::array<uint32_t, 256>& histogram, float start, float k) {
  ByteTable table;
  float acc = start;
  for (int i = 0; i < 256; ++i) {
    acc = float(acc + static_cast<long double>(histogram[i]) * k);
    table[i] = wrapToByte(std::nearbyint(static_cast<long double>(acc)));
  }
  return table;
}

long double pixelCount() {
  return static_cast<long double>(LayerWidth) * LayerHeight;
}

}  // namespace

// [SECTION] Weighted combiners

void addLayers(int32_t sourceA, int32_t sourceB, int32_t target, float weightA, float weightB) {
  const auto wa = weighted(weightA);
  const auto wb = weighted(weightB);
  combineBytes(sourceA, sourceB, target, [&](uint8_t a, uint8_t b) {
    double sum;
    return clampToByte(addedExactly(wa[a], wb[b], sum) ? float(sum) : extendedFallback([&] {
      return float(static_cast<long double>(wa[a]) + wb[b]);
    }));
  });
}

void mulLayers(int32_t sourceA, int32_t sourceB, int32_t target, float weightA, float weightB) {
  const float k = float(static_cast<long double>(weightA) * weightB * OneOver255);
  combineBytes(sourceA, sourceB, target, [k](uint8_t a, uint8_t b) {
    // 16 x 24 bits: exact in double as at extended precision, one rounding.
    const int32_t product = int32_t(a) * b;
    return clampToByte(float(double(product) * k));
  });
}

void minCombineLayers(int32_t sourceA, int32_t sourceB, int32_t target, float weightA,
                      float weightB) {
  const auto wa = weighted(weightA);
  const auto wb = weighted(weightB);
  combineBytes(sourceA, sourceB, target,
               [&](uint8_t a, uint8_t b) { return wb[b] > wa[a] ? a : b; });
}

void maxCombineLayers(int32_t sourceA, int32_t sourceB, int32_t target, float weightA,
                      float weightB) {
  const auto wa = weighted(weightA);
  const auto wb = weighted(weightB);
  combineBytes(sourceA, sourceB, target,
               [&](uint8_t a, uint8_t b) { return wb[b] < wa[a] ? a : b; });
}

void xorLayers(int32_t sourceA, int32_t sourceB, int32_t target, float weightA, float weightB) {
  const ByteTable ta = truncatedLowBytes(weightA);
  const ByteTable tb = truncatedLowBytes(weightB);
  combineBytes(sourceA, sourceB, target,
               [&](uint8_t a, uint8_t b) { return uint8_t(ta[a] ^ tb[b]); });
}

void orLayers(int32_t sourceA, int32_t sourceB, int32_t target, float weightA, float weightB) {
  const ByteTable ta = truncatedLowBytes(weightA);
  const ByteTable tb = truncatedLowBytes(weightB);
  combineBytes(sourceA, sourceB, target,
               [&](uint8_t a, uint8_t b) { return uint8_t(ta[a] | tb[b]); });
}

void andLayers(int32_t sourceA, int32_t sourceB, int32_t target, float weightA, float weightB) {
  const ByteTable ta = truncatedLowBytes(weightA);
  const ByteTable tb = truncatedLowBytes(weightB);
  combineBytes(sourceA, sourceB, target,
               [&](uint8_t a, uint8_t b) { return uint8_t(ta[a] & tb[b]); });
}

// [SECTION] Random dissolve

void randCombineLayers(int32_t sourceA, int32_t sourceB, int32_t target, float weightA,
                       float weightB) {
  const uint8_t* a = layerData(sourceA);
  const uint8_t* b = layerData(sourceB);
  uint8_t* scratch = layerData(ScratchLayer);
  uint8_t* out = layerData(target);
  if (a == nullptr || b == nullptr || out == nullptr || scratch == nullptr) return;
  if (sourceA == ScratchLayer || sourceB == ScratchLayer) return;

  const std::size_t bytes = layerBytes();
  std::memset(scratch, RandCombineGrey, bytes);
  const float fa = float(static_cast<long double>(weightA) * 1.5L);
  const float fb = float(static_cast<long double>(weightB) * 1.5L);
  RandomState = RandCombineSeed;
  // Counts of passes; a negative or NaN weight gives none. A weight is a
  // blend factor around 1; past 64 passes a pixel (a weight above 42.7) the
  // dissolve has long covered every pixel, and an uncapped count would let a
  // program file stall the generator for hours, so the count stops there.
  auto passes = [](float f) -> int64_t {
    const long double n = std::nearbyint(pixelCount() * f);
    if (!(n > 0)) return 0;
    return int64_t(std::min(n, 64.0L * pixelCount()));
  };
  const int64_t na = passes(fa);
  const int64_t nb = passes(fb);

  auto copy = [&](const uint8_t* from, int32_t x, int32_t y) {
    const std::size_t at = (std::size_t(y) * LayerWidth + x) * 3;
    std::memcpy(scratch + at, from + at, 3);
  };
  for (int64_t i = 0, j = 0; i < na || j < nb;) {
    if (i < na) {
      int32_t r1 = nextRandom();
      int32_t r2 = nextRandom();
      copy(a, (r1 >> 1) & LayerMaskX, r2 & LayerMaskY);
      r1 = nextRandom();
      r2 = nextRandom();
      copy(a, r1 & LayerMaskX, (r2 >> 2) & LayerMaskY);
      ++i;
    }
    if (j < nb) {
      int32_t r1 = nextRandom();
      int32_t r2 = nextRandom();
      copy(b, r2 & LayerMaskX, (r1 >> 1) & LayerMaskY);
      r1 = nextRandom();
      r2 = nextRandom();
      copy(b, (r2 >> 2) & LayerMaskX, r1 & LayerMaskY);
      ++j;
    }
  }
  if (out != scratch) std::memcpy(out, scratch, bytes);
}

// [SECTION] Colour maps

void scaleLayerRGB(int32_t source, int32_t target, float redFactor, float greenFactor,
                   float blueFactor) {
  const float factors[3] = {redFactor, greenFactor, blueFactor};
  applyTables(source, target, makeTables([&](int c, int v) {
                return clampToByte(float(static_cast<long double>(v) * factors[c]));
              }));
}

void adjustLayerRGB(int32_t source, int32_t target, int32_t redOffset, int32_t greenOffset,
                    int32_t blueOffset) {
  const int64_t offsets[3] = {redOffset, greenOffset, blueOffset};
  applyTables(source, target, makeTables([&](int c, int v) {
                return uint8_t(std::clamp<int64_t>(v + offsets[c], 0, 255));
              }));
}

void scaleLayerHSV(int32_t source, int32_t target, float hueFactor, float saturationFactor,
                   float valueFactor) {
  mapHsv(source, target, [&](float& h, float& s, float& v) {
    h = singleProduct(h, hueFactor);
    s = singleProduct(s, saturationFactor);
    v = singleProduct(v, valueFactor);
  });
}

void adjustLayerHSV(int32_t source, int32_t target, float hueOffset, float saturationOffset,
                    float valueOffset) {
  mapHsv(source, target, [&](float& h, float& s, float& v) {
    h = singleSum(h, hueOffset);
    s = singleSum(s, saturationOffset);
    v = singleSum(v, valueOffset);
  });
}

void sineLayerRGB(int32_t source, int32_t target, float redFrequency, float greenFrequency,
                  float blueFrequency) {
  const float frequencies[3] = {redFrequency, greenFrequency, blueFrequency};
  float k[3];
  for (int c = 0; c < 3; ++c) k[c] = float(static_cast<long double>(frequencies[c]) * SinglePi);
  applyTables(source, target, makeTables([&](int c, int v) {
                const long double s = std::sin(static_cast<long double>(v) * k[c]);
                return wrapToByte((s + 1.0L) * 127.5L);
              }));
}

void invertLayer(int32_t source, int32_t target) {
  applyTables(source, target, makeTables([](int, int v) { return uint8_t(255 - v); }));
}

// An 8-bit rotation to the left; bits outside 0..8 rotate by bits mod 8,
// which continues the rotation's own period.
void woodLayer(int32_t source, int32_t target, int32_t bits) {
  const int n = int(((bits % 8) + 8) % 8);
  applyTables(source, target,
              makeTables([n](int, int v) { return uint8_t((v << n) | (v >> (8 - n))); }));
}

// [SECTION] Histogram operations

void equalizeRGB(int32_t source, int32_t target) {
  Histograms histograms;
  if (layerData(target) == nullptr || !buildHistograms(layerData(source), histograms)) return;
  const float k = float(255.0L / pixelCount());
  std::array<ByteTable, 3> tables;
  for (int c = 0; c < 3; ++c) tables[c] = cumulativeTable(histograms[c], 0.0f, k);
  applyTables(source, target, tables);
}

void stretchRGB(int32_t source, int32_t target) {
  Histograms histograms;
  if (layerData(target) == nullptr || !buildHistograms(layerData(source), histograms)) return;
  std::array<ByteTable, 3> tables;
  for (int c = 0; c < 3; ++c) {
    const auto& h = histograms[c];
    int lo = 0;
    while (lo < 255 && h[lo] == 0) ++lo;
    int hi = 255;
    while (hi > 0 && h[hi] == 0) --hi;
    const float k = float(static_cast<long double>(hi - lo) / pixelCount());
    tables[c] = cumulativeTable(h, float(lo), k);
  }
  applyTables(source, target, tables);
}

}  // namespace texgen
