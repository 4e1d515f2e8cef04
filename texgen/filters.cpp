// Filters: each target pixel from a neighbourhood of the source. Every filter
// first copies its source into ScratchLayer and reads only that copy, so
// source and target may be the same layer. Neighbourhoods wrap around all
// four edges (coordinates AND the masks), so filtered layers still tile.
//
// Limits: layer arguments outside 0..5 or calls without allocated layers do
// nothing. ScratchLayer as the target does nothing either: the filter would
// overwrite the copy it is reading. ScratchLayer as the source is fine (the
// copy is already in place).
//
// Precision: sums are integers; makeTilable and sculptureLayer round to
// single (float) where their values are declared float, with long double in
// between.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "texgen/operations.h"
#include "texgen/texgen.h"

namespace texgen {

namespace {

// 127.5 / pi rounded to single (40.58451): sculptureLayer's angle-to-byte scale.
const float SculptureScale = std::bit_cast<float>(0x4222568Au);

// Largest radius motionBlur honours: (radius + 1)^2 * 255, its largest
// weighted sum, must fit in int64. Far below it the result is already the
// row mean, so a larger radius behaves as this one.
constexpr int64_t MaxMotionRadius = (int64_t(1) << 27) - 1;

std::size_t rowBytes() {
  return std::size_t(LayerWidth) * 3;
}

// Runs f on the 3 x 3 neighbourhood of every pixel and channel of the copy.
// n[(dy + 1) * 3 + (dx + 1)] is N(dx, dy); f returns the target byte. Only
// the first and last column wrap; the columns between read their
// neighbours 3 bytes either side without masking.
template <class F>
void filter3x3(int32_t source, int32_t target, F f) {
  const uint8_t* s = copyToScratch(source, target);
  if (s == nullptr) return;
  uint8_t* out = layerData(target);
  const std::size_t stride = rowBytes();
  const std::size_t last = std::size_t(LayerMaskX) * 3;
  for (int32_t y = 0; y < LayerHeight; ++y) {
    const uint8_t* rows[3] = {s + std::size_t((y - 1) & LayerMaskY) * stride,
                              s + std::size_t(y) * stride,
                              s + std::size_t((y + 1) & LayerMaskY) * stride};
    uint8_t* dst = out + std::size_t(y) * stride;
    // Byte offsets of the left neighbour, the pixel and the right neighbour.
    auto pixel = [&](std::size_t left, std::size_t here, std::size_t right) {
      for (int c = 0; c < 3; ++c) {
        const int n[9] = {rows[0][left + c], rows[0][here + c], rows[0][right + c],
                          rows[1][left + c], rows[1][here + c], rows[1][right + c],
                          rows[2][left + c], rows[2][here + c], rows[2][right + c]};
        dst[here + c] = f(n);
      }
    };
    pixel(last, 0, 3);  // layers are at least 2 wide
    for (std::size_t here = 3; here < last; here += 3) pixel(here - 3, here, here + 3);
    pixel(last - 3, last, 0);
  }
}

uint8_t clamp255(int v) {
  return uint8_t(std::clamp(v, 0, 255));
}

// Box sums of the three rows / columns, weighted 1, 2, 1 along the edge.
int topRow(const int* n) {
  return n[0] + 2 * n[1] + n[2];
}
int bottomRow(const int* n) {
  return n[6] + 2 * n[7] + n[8];
}
int leftColumn(const int* n) {
  return n[0] + 2 * n[3] + n[6];
}
int rightColumn(const int* n) {
  return n[2] + 2 * n[5] + n[8];
}

}  // namespace

// [SECTION] 3 x 3 filters

void blurLayer(int32_t source, int32_t target) {
  filter3x3(source, target, [](const int* n) {
    return uint8_t(
        (n[0] + 2 * n[1] + n[2] + 2 * n[3] + 4 * n[4] + 2 * n[5] + n[6] + 2 * n[7] + n[8]) >> 4);
  });
}

void sharpenLayer(int32_t source, int32_t target) {
  filter3x3(source, target, [](const int* n) {
    const int centre = (5 * n[4]) >> 1;
    const int diagonals = (n[0] + n[2] + n[6] + n[8]) >> 3;
    const int sides = (n[3] + n[5] + n[1] + n[7]) >> 2;
    return clamp255(centre - diagonals - sides);
  });
}

void edgeHLayer(int32_t source, int32_t target) {
  filter3x3(source, target,
            [](const int* n) { return clamp255(2 * std::abs(topRow(n) - bottomRow(n))); });
}

void edgeVLayer(int32_t source, int32_t target) {
  filter3x3(source, target,
            [](const int* n) { return clamp255(2 * std::abs(leftColumn(n) - rightColumn(n))); });
}

// min(intSqrt(n), 255) for every n below 2^16. From 2^16 on intSqrt gives
// at least floor(sqrt(n)) >= 256, so the byte is 255 there.
const std::array<uint8_t, 65536>& embossLengths() {
  static const std::array<uint8_t, 65536> lengths = [] {
    std::array<uint8_t, 65536> table;
    for (uint32_t n = 0; n < table.size(); ++n)
      table[n] = uint8_t(std::min<uint32_t>(intSqrt(n), 255));
    return table;
  }();
  return lengths;
}

// The 128 bias makes a flat area grey intSqrt(2 * 128^2) = 181.
void embossLayer(int32_t source, int32_t target) {
  const std::array<uint8_t, 65536>& lengths = embossLengths();
  filter3x3(source, target, [&lengths](const int* n) {
    const int gx = 128 + (n[2] + n[5] + n[8]) - (n[0] + n[3] + n[6]);
    const int gy = 128 + (n[6] + n[7] + n[8]) - (n[0] + n[1] + n[2]);
    const uint32_t squared = uint32_t(gx * gx + gy * gy);
    return squared < lengths.size() ? lengths[squared] : uint8_t(255);
  });
}

// The median of nine by a fixed exchange network: after these 19
// compare-exchanges v[4] holds the fifth smallest value.
void medianLayer(int32_t source, int32_t target) {
  filter3x3(source, target, [](const int* n) {
    int v[9];
    std::copy(n, n + 9, v);
    auto order = [&v](int a, int b) {
      const int low = std::min(v[a], v[b]);
      v[b] = std::max(v[a], v[b]);
      v[a] = low;
    };
    order(1, 2), order(4, 5), order(7, 8), order(0, 1), order(3, 4), order(6, 7);
    order(1, 2), order(4, 5), order(7, 8), order(0, 3), order(5, 8), order(4, 7);
    order(3, 6), order(1, 4), order(2, 5), order(4, 7), order(4, 2), order(6, 4);
    order(4, 2);
    return uint8_t(v[4]);
  });
}

void erodeLayer(int32_t source, int32_t target) {
  filter3x3(source, target, [](const int* n) { return uint8_t(*std::min_element(n, n + 9)); });
}

void dilateLayer(int32_t source, int32_t target) {
  filter3x3(source, target, [](const int* n) { return uint8_t(*std::max_element(n, n + 9)); });
}

namespace {

// The direction byte of a gradient (gx != 0).
uint8_t gradientDirection(int gx, int gy) {
  // The quotient in double is off by 2^-53 relatively and atan adds less
  // than 2^-52; the single decides unless a rounding tie lies that close.
  const double d = std::atan(double(gy) / gx);
  const float a = singleWhereSure(d, std::fabs(d) * 0x1p-49, [gx, gy] {
    return float(std::atan(static_cast<long double>(gy) / gx));
  });
  const long double scaled = static_cast<long double>(a) * SculptureScale;
  return wrapToByte(gx > 0 ? scaled + 127.5L : scaled);
}

// Directions already worked out, for gradients whose sides both lie within
// +-127 (smooth layers repeat the same few over and over); kUnknown marks a
// gradient not met yet. The table lives for the process: a direction is a
// function of the gradient alone. Single-threaded like the rest of the
// generator.
constexpr uint16_t kUnknown = 0xFFFF;
std::array<uint16_t, 256 * 256> Directions = [] {
  std::array<uint16_t, 256 * 256> table;
  table.fill(kUnknown);
  return table;
}();

}  // namespace

// Gradient direction around the circle as a byte: gx > 0 maps the angle to
// 64..191, gx < 0 to 0..63 and (wrapping) 192..255.
void sculptureLayer(int32_t source, int32_t target) {
  filter3x3(source, target, [](const int* n) -> uint8_t {
    const int gx = leftColumn(n) - rightColumn(n);
    const int gy = topRow(n) - bottomRow(n);
    if (gx == 0) return gy > 0 ? 196 : gy == 0 ? 128 : 64;
    if (gx < -127 || gx > 127 || gy < -127 || gy > 127) return gradientDirection(gx, gy);
    uint16_t& known = Directions[std::size_t(gx + 128) * 256 + std::size_t(gy + 128)];
    if (known == kUnknown) known = gradientDirection(gx, gy);
    return uint8_t(known);
  });
}

// [SECTION] Motion blur

// Horizontal triangle filter: sum over |i| <= radius of (radius + 1 - |i|) *
// N(i, 0), divided by (radius + 1)^2. The row wraps, so with L = radius + 1
// = q * W + m the window covers the row q whole times plus a rest; the sum is
// then q * R * (L + m) + tri(m), where R is the row total and tri(m) the
// triangle sum of half-width m, itself a box of width m summed over a box of
// width m. Both boxes slide along the row, so the cost per pixel does not
// grow with the radius. A negative radius has no weights and copies the
// source like radius 0.
void motionBlur(int32_t source, int32_t target, int32_t radius) {
  const uint8_t* s = copyToScratch(source, target);
  if (s == nullptr) return;
  uint8_t* out = layerData(target);
  const int64_t length = std::clamp<int64_t>(radius, 0, MaxMotionRadius) + 1;
  const int64_t whole = length / LayerWidth;
  const int32_t rest = int32_t(length % LayerWidth);
  const int64_t divisor = length * length;
  const std::size_t stride = rowBytes();
  std::vector<int64_t> box(
      static_cast<std::size_t>(LayerWidth));  // box[y] = sum of N(y .. y + rest - 1)
  for (int32_t y = 0; y < LayerHeight; ++y) {
    const uint8_t* row = s + std::size_t(y) * stride;
    uint8_t* dst = out + std::size_t(y) * stride;
    for (int c = 0; c < 3; ++c) {
      auto n = [&](int32_t x) { return int64_t(row[std::size_t(x & LayerMaskX) * 3 + c]); };
      int64_t rowTotal = 0;
      for (int32_t x = 0; x < LayerWidth; ++x) rowTotal += n(x);
      int64_t sum = 0;
      for (int32_t a = 0; a < rest; ++a) sum += n(a);
      for (int32_t x = 0; x < LayerWidth; ++x) {
        box[std::size_t(x)] = sum;
        sum += n(x + rest) - n(x);
      }
      auto boxAt = [&](int32_t x) { return box[std::size_t(x & LayerMaskX)]; };
      const int64_t wrapped = whole * rowTotal * (length + rest);
      int64_t tri = 0;  // sum of box[x - b] for b < rest
      for (int32_t b = 0; b < rest; ++b) tri += boxAt(-b);
      for (int32_t x = 0; x < LayerWidth; ++x) {
        dst[std::size_t(x) * 3 + c] = uint8_t((wrapped + tri) / divisor);
        tri += boxAt(x + 1) - boxAt(x + 1 - rest);
      }
    }
  }
}

// [SECTION] Seam blend

// Blends every pixel outside the circle of radius w div 2 - margin with its
// three mirror images; pixels inside are not written, so with source =
// target they keep the source. The blend share reaches the even four-way
// average (0.25 each) where t passes 0.75.
void makeTilable(int32_t source, int32_t target, int32_t margin) {
  const uint8_t* s = copyToScratch(source, target);
  if (s == nullptr) return;
  uint8_t* out = layerData(target);
  const int32_t w = LayerWidth;
  const int32_t h = LayerHeight;
  const int64_t r = int64_t(w / 2) - margin;
  const float r2 = float(r * r);  // |r| < 2^32, so the product fits int64
  const float area = float(static_cast<long double>(int64_t(w / 2) * (h / 2)) - r2);
  const float k = area == 0 ? 75000.0f : float(0.75L / area);
  const std::size_t stride = rowBytes();
  for (int32_t y = 0; y < h; ++y) {
    const int64_t dy = y - h / 2;
    const uint8_t* row = s + std::size_t(y) * stride;
    const uint8_t* mirrorRow = s + std::size_t(h - 1 - y) * stride;
    for (int32_t x = 0; x < w; ++x) {
      const int64_t dx = x - w / 2;
      const float d = float(static_cast<long double>(dx * dx + dy * dy) - r2);
      if (!(d > 0)) continue;
      float t = float(static_cast<long double>(d) * k);
      float c;
      if (t > 0.75f) {
        c = 0.25f;
        t = 0.25f;
      } else {
        c = float(1.0L - t);
        t = float(static_cast<long double>(t) * 0.333333L);
      }
      const std::size_t here = std::size_t(x) * 3;
      const std::size_t mirror = std::size_t(w - 1 - x) * 3;
      uint8_t* dst = out + std::size_t(y) * stride + here;
      for (int ch = 0; ch < 3; ++ch) {
        const int mirrors = row[mirror + ch] + mirrorRow[mirror + ch] + mirrorRow[here + ch];
        dst[ch] = wrapToByte(static_cast<long double>(row[here + ch]) * c +
                             static_cast<long double>(mirrors) * t);
      }
    }
  }
}

}  // namespace texgen
