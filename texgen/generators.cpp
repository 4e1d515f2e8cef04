// Generators (opcodes 0..8): each writes every pixel of its target from its
// parameters alone. Rounding points are marked "single"; everything between
// them is long double.
#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/two_threads.h"
#include "texgen/operations.h"
#include "texgen/texgen.h"

namespace texgen {
namespace {

// Direct callers may pass anything; the dispatcher has already checked.
bool usable(int32_t layer) {
  return layersAllocated() && isLayerNumber(layer);
}

void fill(int32_t layer, uint8_t r, uint8_t g, uint8_t b) {
  uint8_t* p = layerData(layer);
  const std::size_t pixels = layerBytes() / 3;
  for (std::size_t k = 0; k < pixels; ++k, p += 3) {
    p[0] = r;
    p[1] = g;
    p[2] = b;
  }
}

void setGrey(uint8_t* p, uint8_t v) {
  p[0] = p[1] = p[2] = v;
}

// Per-column and per-row cosine weights of a plasma cell and their
// complements, the same for every cell of one grid, and sinePlasma's column
// terms: fixed working storage.
std::array<float, MaxLayerSize> CellWeightX, CellComplementX;
std::array<float, MaxLayerSize> CellWeightY, CellComplementY;
std::array<long double, MaxLayerSize> ColumnTerm;
std::array<double, MaxLayerSize> ColumnTermNear;  // the same rounded to double
// blobsLayer's running sums of one row, per channel, and one blob's
// falloff along the row by distance from its column.
std::array<std::array<float, MaxLayerSize>, 3> BlobSums;
std::array<float, MaxLayerSize> BlobFalloff;
// mandelBrot's imaginary part of every row.
std::array<float, MaxLayerSize> MandelRowCi;

// One cell of subPlasma. Inside a cell every write of a pixel uses the same
// four corners, so only the last write of each pixel matters: the last
// LayerWidth columns and LayerHeight rows of the cell give the same layer as
// the whole cell, which keeps huge steps from running for ever.
void cellWeights(int64_t step, float f) {
  const int64_t firstI = std::max<int64_t>(0, step - LayerWidth);
  const int64_t firstJ = std::max<int64_t>(0, step - LayerHeight);
  for (int64_t i = firstI; i < step; ++i) {
    const float w = cosineWeight(float(static_cast<long double>(i) * f));
    CellWeightX[i - firstI] = w;
    CellComplementX[i - firstI] = complementWeight(w);
  }
  for (int64_t j = firstJ; j < step; ++j) {
    const float w = cosineWeight(float(static_cast<long double>(j) * f));
    CellWeightY[j - firstJ] = w;
    CellComplementY[j - firstJ] = complementWeight(w);
  }
}

// The weights come from cellWeights(step, f). tiles: step divides both
// sides, so no cell overlaps another and every pixel off the grid points is
// still 0 from the fill.
void plasmaCell(int32_t target, int64_t gx, int64_t gy, int64_t step, bool tiles) {
  auto corner = [&](int64_t x, int64_t y) {
    const uint8_t* p = pixelAt(target, int32_t(x & LayerMaskX), int32_t(y & LayerMaskY));
    return Rgb{p[0], p[1], p[2]};
  };
  const Rgb c00 = corner(gx, gy);
  const Rgb c10 = corner(gx + step, gy);
  const Rgb c01 = corner(gx, gy + step);
  const Rgb c11 = corner(gx + step, gy + step);
  // Four black corners blend to 0 under weights in 0..1, which the fill
  // has written already.
  constexpr Rgb black{0, 0, 0};
  if (tiles && c00 == black && c10 == black && c01 == black && c11 == black) return;
  const int64_t firstI = std::max<int64_t>(0, step - LayerWidth);
  const int64_t firstJ = std::max<int64_t>(0, step - LayerHeight);
  for (int64_t j = firstJ; j < step; ++j) {
    const float wy = CellWeightY[j - firstJ], uy = CellComplementY[j - firstJ];
    uint8_t* row = pixelAt(target, 0, int32_t((gy + j) & LayerMaskY));
    for (int64_t i = firstI; i < step; ++i) {
      // cosineInterpolate(c00, c10, c01, c11, i * f, j * f) with the weights
      // taken from the tables above.
      const Rgb c =
          blendCorners(c00, c10, c01, c11,
                       cornerWeights(CellWeightX[i - firstI], CellComplementX[i - firstI], wy, uy));
      uint8_t* p = row + 3 * ((gx + i) & LayerMaskX);
      p[0] = c.r;
      p[1] = c.g;
      p[2] = c.b;
    }
  }
}

}  // namespace

void subPlasma(int32_t target, int32_t step, int32_t seed, int32_t amplitude, bool coloured) {
  if (!usable(target)) return;
  fill(target, 0, 0, 0);
  if (seed != 0) RandomState = uint32_t(seed);
  if (step < 1) return;  // no grid: the layer stays black and nothing is drawn
  const uint32_t mask = uint32_t(amplitude) - 1u;
  for (int64_t gy = 0; gy < LayerHeight; gy += step) {
    for (int64_t gx = 0; gx < LayerWidth; gx += step) {
      uint8_t* p = pixelAt(target, int32_t(gx), int32_t(gy));
      p[0] = uint8_t(uint32_t(nextRandom()) & mask);
      if (coloured) {
        p[1] = uint8_t(uint32_t(nextRandom()) & mask);
        p[2] = uint8_t(uint32_t(nextRandom()) & mask);
      } else {
        p[1] = p[2] = p[0];
      }
    }
  }
  if (step <= 1) return;
  cellWeights(step, float(1.0L / step));
  const bool tiles = LayerWidth % step == 0 && LayerHeight % step == 0;
  for (int64_t gy = 0; gy < LayerHeight; gy += step) {
    for (int64_t gx = 0; gx < LayerWidth; gx += step) plasmaCell(target, gx, gy, step, tiles);
  }
}

void sinePlasma(int32_t target, float xFrequency, float yFrequency, float amplitude) {
  if (!usable(target)) return;
  const float a = float(static_cast<long double>(amplitude) * 0.00390625L);
  for (int32_t x = 0; x < LayerWidth; ++x) {
    ColumnTerm[x] = std::sin(static_cast<long double>(x) * xFrequency) * 63.5L;
    ColumnTermNear[x] = double(ColumnTerm[x]);
  }
  for (int32_t y = 0; y < LayerHeight; ++y) {
    const float r = float(std::sin(static_cast<long double>(y) * yFrequency) * 63.5L + 127.0L);
    uint8_t* p = pixelAt(target, 0, y);
    for (int32_t x = 0; x < LayerWidth; ++x, p += 3)
      setGrey(p, wrappedByteOfScaledSum(ColumnTerm[x], ColumnTermNear[x], r, a));
  }
}

void perlinNoise(int32_t target, int32_t step, int32_t seed, int32_t amplitude, int32_t persistence,
                 int32_t octaves, bool coloured) {
  if (!usable(target)) return;
  // Amplitude 1 masks every draw to 0: a black layer that still seeds and
  // consumes the grid's draws.
  subPlasma(target, step, seed, 1, coloured);
  uint32_t level = uint32_t(amplitude);
  for (int32_t octave = 1; octave < octaves; ++octave) {
    level = (level * uint32_t(persistence)) >> 8;  // persistence in 256ths
    if (level == 0) return;
    step >>= 1;
    if (step <= 0) return;
    subPlasma(ScratchLayer, step, 0, int32_t(level), coloured);
    uint8_t* out = layerData(target);
    const uint8_t* add = layerData(ScratchLayer);
    const std::size_t bytes = layerBytes();
    for (std::size_t k = 0; k < bytes; ++k) {
      const unsigned sum = unsigned(out[k]) + add[k];
      out[k] = uint8_t(sum > 255 ? 255 : sum);
    }
  }
}

void particle(int32_t target, float falloff) {
  if (!usable(target)) return;
  const int32_t halfW = LayerWidth / 2;
  const int32_t halfH = LayerHeight / 2;
  const float sx = float(1.0L / halfW);
  const float sy = float(1.0L / halfH);
  const float k = float(static_cast<long double>(falloff) * 180.0L);
  // Every product below is exact in double (13 x 24 or 24 x 24 bits); where
  // the sum of two is exact too, the extended sum holds the same value.
  for (int32_t y = 0; y < LayerHeight; ++y) {
    const float ny = float(double(y - halfH) * sy);
    uint8_t* p = pixelAt(target, 0, y);
    for (int32_t x = 0; x < LayerWidth; ++x, p += 3) {
      const float nx = float(double(x - halfW) * sx);
      double sum;
      const float squared =
          addedExactly(double(nx) * nx, double(ny) * ny, sum) ? float(sum) : extendedFallback([=] {
            return float(static_cast<long double>(nx) * nx + static_cast<long double>(ny) * ny);
          });
      const float d = fastSqrt(squared);
      const float v =
          addedExactly(255.0, -(double(d) * k), sum)
              ? float(sum)
              : extendedFallback([=] { return float(255.0L - static_cast<long double>(d) * k); });
      setGrey(p, clampToByte(v));
    }
  }
}

void colorLayer(int32_t target, int32_t red, int32_t green, int32_t blue) {
  if (!usable(target)) return;
  fill(target, uint8_t(red), uint8_t(green), uint8_t(blue));
}

void checkerBoardLayer(int32_t target, int32_t cellWidth, int32_t cellHeight, int32_t red1,
                       int32_t green1, int32_t blue1, int32_t red2, int32_t green2, int32_t blue2) {
  if (!usable(target)) return;
  const Rgb first{uint8_t(red1), uint8_t(green1), uint8_t(blue1)};
  const Rgb second{uint8_t(red2), uint8_t(green2), uint8_t(blue2)};
  // No cells: the layer takes the top-left cell's colour.
  if (cellWidth < 1 || cellHeight < 1) {
    fill(target, second.r, second.g, second.b);
    return;
  }
  Rgb a = first, b = second, c = second;
  auto swap = [&] {
    c = a;
    a = b;
    b = c;
  };
  // Realigns rows that hold whole cells plus a partial one; exactly this
  // condition, nothing more general.
  const bool odd = (LayerWidth / cellWidth) % 2 == 0 && LayerWidth % cellWidth != 0;
  for (int32_t y = 0; y < LayerHeight; ++y) {
    if (y % cellHeight == 0) swap();
    uint8_t* p = pixelAt(target, 0, y);
    for (int32_t x = 0; x < LayerWidth; ++x, p += 3) {
      if (x % cellWidth == 0) swap();
      p[0] = c.r;
      p[1] = c.g;
      p[2] = c.b;
    }
    if (odd) swap();
  }
}

float plainBlobFalloff(float d) {
  const float d2 = d * d;
  return float(static_cast<long double>(d2) * -0.444444L * d +
               static_cast<long double>(d2) * 1.888888L - static_cast<long double>(d) * 2.444444L +
               1.0L);
}

// The double evaluation of the cubic is off by at most 6 roundings of 2^-53
// of the sum of its terms' magnitudes (the constants' own, the products' and
// the sums'; the extended evaluation adds far less). The cubic has a double
// root at d = 1, where that bound swamps the value and the extended formula
// decides.
float blobFalloff(float d) {
  const float d2 = d * d;
  const double cubic = double(d2) * -0.444444 * d;
  const double square = double(d2) * 1.888888;
  const double linear = double(d) * 2.444444;
  const double magnitudes = std::fabs(cubic) + square + std::fabs(linear) + 1.0;
  return singleWhereSure(cubic + square - linear + 1.0, magnitudes * 0x1p-49,
                         [d] { return plainBlobFalloff(d); });
}

void blobsLayer(int32_t target, int32_t seed, int32_t count, bool coloured) {
  if (!usable(target)) return;
  struct Blob {
    int32_t x, y;
    float weight[3];
  };
  std::array<Blob, MaxBlobs> blobs{};
  count = std::clamp(count, 0, MaxBlobs);
  RandomState = uint32_t(seed);
  auto weight = [] {
    return float(((uint32_t(nextRandom()) & 255u) * 0.00392156862745L + 0.1L) * 150.0L);
  };
  for (int32_t n = 0; n < count; ++n) {
    Blob& blob = blobs[n];
    blob.x = int32_t(((uint32_t(nextRandom()) * uint32_t(LayerWidth)) >> 8) & uint32_t(LayerMaskX));
    blob.y =
        int32_t(((uint32_t(nextRandom()) * uint32_t(LayerHeight)) >> 8) & uint32_t(LayerMaskY));
    blob.weight[0] = weight();
    if (coloured) {
      blob.weight[1] = weight();
      blob.weight[2] = weight();
    }
  }
  const float k =
      float(1.0L / (static_cast<long double>(int64_t(LayerWidth) * LayerHeight) * 0.333333L));
  const int channels = coloured ? 3 : 1;
  // Blob by blob along a whole row: each pixel still sums its blobs in
  // order, but neighbouring pixels no longer wait on each other's roundings.
  for (int32_t y = 0; y < LayerHeight; ++y) {
    for (int ch = 0; ch < channels; ++ch) std::fill_n(BlobSums[ch].begin(), LayerWidth, 0.0f);
    for (int32_t n = 0; n < count; ++n) {
      const Blob& blob = blobs[n];
      const int64_t dy = blob.y - y;
      // The falloff depends on dx only through dx^2: worked out once per
      // distance from the blob's column.
      const int32_t reach = std::max(blob.x, LayerMaskX - blob.x);
      for (int64_t dx = 0; dx <= reach; ++dx) {
        // dx^2 + dy^2 is below 2^27: its product with k is exact in double.
        const float d = float(double(dx * dx + dy * dy) * k);
        BlobFalloff[dx] = ExtendedIsHardware ? plainBlobFalloff(d) : blobFalloff(d);
      }
      for (int32_t x = 0; x < LayerWidth; ++x) {
        const float f = BlobFalloff[std::abs(blob.x - x)];
        for (int ch = 0; ch < channels; ++ch) {
          float& sum = BlobSums[ch][x];
          sum = ExtendedIsHardware ? float(sum + static_cast<long double>(f) * blob.weight[ch])
                                   : singleSumOfProduct(sum, f, blob.weight[ch]);
        }
      }
    }
    uint8_t* p = pixelAt(target, 0, y);
    for (int32_t x = 0; x < LayerWidth; ++x, p += 3) {
      p[0] = clampToByte(BlobSums[0][x]);
      if (coloured) {
        p[1] = clampToByte(BlobSums[1][x]);
        p[2] = clampToByte(BlobSums[2][x]);
      } else {
        p[1] = p[2] = p[0];
      }
    }
  }
}

namespace {

// The orbit as one word, to see it come back to a point it visited.
uint64_t orbitPoint(float zr, float zi) {
  return uint64_t(std::bit_cast<uint32_t>(zr)) << 32 | std::bit_cast<uint32_t>(zi);
}

// One orbit of the escape count of c = (cr, ci); the orbit starts at c and
// the count is 0..255.
//
// The escape test: the single sum of zr2 and zi2 is the exact sum rounded,
// so it lies on the same side of the bailout as the extended sum unless it
// equals it. The next point: 2 zr zi and zr2 - zi2 are exact or nearly so
// in double; each coordinate's double lies within 2^-50 of the extended
// value, relative to the result when it rounds once and to its operands'
// magnitudes otherwise, and the single both round to decides
// (singleWhereSure), else the extended formula does.
//
// The orbit of singles is deterministic: once it returns to a point it
// visited, every point ahead was tested already and none escaped, so the
// count is 255. Brent's scheme keeps the point of the last power of two.
struct Orbit {
  float cr, ci, zr, zi;
  uint64_t saved;
  int32_t nextSave = 1;
  int32_t count = -1;  // -1 while the orbit runs

  Orbit(float r, float i) : cr(r), ci(i), zr(r), zi(i), saved(orbitPoint(r, i)) {}

  // Test i of the orbit and the step after it; sets count once it is known.
  void Step(int32_t i, float bailout) {
    const float zr2 = zr * zr;
    const float zi2 = zi * zi;
    const float sum = zr2 + zi2;
    if (sum > bailout || (sum == bailout && static_cast<long double>(zr2) + zi2 > bailout)) {
      count = i;
      return;
    }
    const double nextI = double(zr) * 2.0 * zi + ci;
    const float newZi = singleWhereSure(nextI, std::fabs(nextI) * 0x1p-50, [&] {
      return float(static_cast<long double>(zr) * 2.0L * zi + ci);  // uses the old zr
    });
    // zr2 - zi2 is exact in double when the two lie within 2^28 of each
    // other (their bits then span at most 53 places); the sum then rounds
    // once, like a single operation. Otherwise both roundings count.
    const double nextR = (double(zr2) - zi2) + cr;
    const float larger = std::max(std::fabs(zr2), std::fabs(zi2));
    const float smaller = std::min(std::fabs(zr2), std::fabs(zi2));
    const bool exactDifference = smaller == 0 || double(larger) <= double(smaller) * 0x1p28;
    const double boundR = exactDifference
                              ? std::fabs(nextR) * 0x1p-50
                              : (std::fabs(zr2) + std::fabs(zi2) + std::fabs(cr)) * 0x1p-50;
    zr = singleWhereSure(nextR, boundR,
                         [&] { return float(static_cast<long double>(zr2) - zi2 + cr); });
    zi = newZi;
    const uint64_t point = orbitPoint(zr, zi);
    if (point == saved || i == 255) {
      count = 255;
    } else if (i + 1 == nextSave) {
      saved = point;
      nextSave *= 2;
    }
  }
};

void storeCount(uint8_t* p, int32_t n) {
  p[0] = uint8_t(n);
  p[1] = p[2] = uint8_t(255 - n);
}

}  // namespace

void mandelBrot(int32_t target, float left, float width, float top, float height, float bailout) {
  if (!usable(target)) return;
  const float dx = float(static_cast<long double>(width) / LayerWidth);
  const float dy = float(static_cast<long double>(height) / LayerHeight);
  // Row y's imaginary part is top plus dy, y times over, each sum rounded:
  // worked out in order before the rows are shared out.
  float* const rowCi = MandelRowCi.data();
  rowCi[0] = top;
  for (int32_t y = 1; y < LayerHeight; ++y) rowCi[y] = rowCi[y - 1] + dy;
  // Two threads take the next row not yet taken, so that both end together
  // however the set's costly middle falls; within a row, two neighbouring
  // pixels at a time (layers are at least two wide): their orbits are
  // independent, so the steps of one fill the waits of the other.
  std::atomic<int32_t> nextRow{0};
  RunOnTwoThreads([&](int) {
    for (int32_t y; (y = nextRow.fetch_add(1, std::memory_order_relaxed)) < LayerHeight;) {
      const float ci = rowCi[y];
      float cr = left;
      uint8_t* p = pixelAt(target, 0, y);
      for (int32_t x = 0; x < LayerWidth; x += 2, p += 6) {
        const float next = cr + dx;
        Orbit a(cr, ci), b(next, ci);
        for (int32_t i = 0; a.count < 0 || b.count < 0; ++i) {
          if (a.count < 0) a.Step(i, bailout);
          if (b.count < 0) b.Step(i, bailout);
        }
        storeCount(p, a.count);
        storeCount(p + 3, b.count);
        cr = next + dx;
      }
    }
  });
}

void cellMachine(int32_t target, int32_t seed, int32_t rule) {
  if (!usable(target)) return;
  RandomState = uint32_t(seed);
  fill(target, 0, 0, 0);
  uint8_t* row = pixelAt(target, 0, 0);
  for (int32_t x = 0; x < LayerWidth; ++x) {
    if (nextRandom() < 1024) setGrey(row + 3 * x, 255);  // one in 64
  }
  // The left neighbour is bit 0; rows wrap sideways, the last row does not
  // feed row 0.
  for (int32_t y = 1; y < LayerHeight; ++y) {
    for (int32_t x = 0; x < LayerWidth; ++x) {
      const int n = (pixelAt(target, x - 1, y - 1)[0] != 0 ? 1 : 0) +
                    (pixelAt(target, x, y - 1)[0] != 0 ? 2 : 0) +
                    (pixelAt(target, x + 1, y - 1)[0] != 0 ? 4 : 0);
      if ((uint32_t(rule) >> n) & 1u) setGrey(pixelAt(target, x, y), 255);
    }
  }
}

}  // namespace texgen
