// Distortions: operations that move pixels instead of changing colours. Most
// compute a real source position for every target pixel and read it with
// sampleLayer, which wraps and blends the four surrounding pixels.
//
// Source and target stay independent through ScratchLayer in one of two
// ways, named at each operation:
//   copy-first       the source is copied to the scratch layer and the result
//                    is sampled from the copy straight into the target;
//   build-then-copy  the result is built in the scratch layer from the source
//                    and copied to the target at the end.
// kaleidLayer uses neither and works in the target.
//
// Limits: layer arguments outside 0..5 or calls without allocated layers do
// nothing. Where ScratchLayer would be both read and written (the target of a
// copy-first operation, the source or map of a build-then-copy one) the
// operation does nothing; the other uses of ScratchLayer are fine.
//
// Precision: positions, angles and factors are rounded to single (float)
// where they are declared float; everything between is long double.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "texgen/operations.h"
#include "texgen/texgen.h"

namespace texgen {

namespace {

// Build-then-copy: the inputs it reads must not be the scratch layer it writes.
bool canBuildInScratch(int32_t source, int32_t target) {
  return layerData(source) != nullptr && layerData(target) != nullptr &&
         layerData(ScratchLayer) != nullptr && source != ScratchLayer;
}

void copyScratchTo(int32_t target) {
  if (target != ScratchLayer) std::memcpy(layerData(target), layerData(ScratchLayer), layerBytes());
}

// Pixel (x, y) of a layer's bytes, x and y already inside the layer.
uint8_t* at(uint8_t* layer, int32_t x, int32_t y) {
  return layer + (std::size_t(y) * LayerWidth + x) * 3;
}

void store(uint8_t* layer, int32_t x, int32_t y, Rgb c) {
  uint8_t* p = at(layer, x, y);
  p[0] = c.r;
  p[1] = c.g;
  p[2] = c.b;
}

using Extended = long double;

// Per-column terms of the operations that sweep a function of x alone,
// fixed working storage.
std::array<Extended, MaxLayerSize> ColumnA;
std::array<Extended, MaxLayerSize> ColumnB;
// The same rounded to double, for the shortcuts beside them.
std::array<double, MaxLayerSize> ColumnNearA, ColumnNearB;
// twirlLayer's rotation of one row by distance from the centre column.
std::array<float, MaxLayerSize / 2 + 1> TwirlCos, TwirlSin;
std::array<bool, MaxLayerSize / 2 + 1> TwirlInside;

// cos and sin of a single angle rounded to single: double's cos and sin are
// within 2^-53 of the exact value, the extended ones within 2^-63.
float singleCos(float angle) {
  return singleWhereSure(std::cos(double(angle)), 0x1p-51,
                         [angle] { return float(std::cos(Extended(angle))); });
}
float singleSin(float angle) {
  return singleWhereSure(std::sin(double(angle)), 0x1p-51,
                         [angle] { return float(std::sin(Extended(angle))); });
}

}  // namespace

// [SECTION] Sampled distortions

// Copy-first. Each row shifts sideways by its sine, each column up or down
// by its own.
void sineDistort(int32_t source, int32_t target, float rowFrequency, float rowAmplitude,
                 float columnFrequency, float columnAmplitude) {
  if (!copyToScratch(source, target)) return;
  uint8_t* out = layerData(target);
  for (int32_t x = 0; x < LayerWidth; ++x) {
    ColumnA[x] = std::sin(Extended(x) * columnFrequency) * columnAmplitude;
    ColumnNearA[x] = double(ColumnA[x]);
  }
  for (int32_t y = 0; y < LayerHeight; ++y) {
    const float dx = float(std::sin(Extended(y) * rowFrequency) * rowAmplitude);
    for (int32_t x = 0; x < LayerWidth; ++x) {
      // x and y below 2^13: singles already.
      const float sx = singleSum(float(x), dx);
      const float sy = singleOfExtendedTerm(1.0f, ColumnA[x], ColumnNearA[x], float(y));
      store(out, x, y, sampleLayer(ScratchLayer, sx, sy));
    }
  }
}

// Copy-first. The rotation angle grows with the square of the distance
// inside the rim of radius w div 2 (for both axes); outside it the pixel is
// copied.
void twirlLayer(int32_t source, int32_t target, float strength, float radiusScale) {
  if (!copyToScratch(source, target)) return;
  uint8_t* out = layerData(target);
  const uint8_t* scratch = layerData(ScratchLayer);
  const int32_t hw = LayerWidth / 2;
  const int32_t hh = LayerHeight / 2;
  const Extended diagonal = std::sqrt(Extended(2) * LayerWidth * LayerHeight);
  const float k = float(1.0L / (radiusScale * diagonal));
  for (int32_t y = 0; y < LayerHeight; ++y) {
    const float dy = float(y - hh);
    // The rotation depends on dx only through dx^2: columns hw - a and
    // hw + a share it, so it is worked out once per distance a.
    for (int32_t a = 0; a <= hw; ++a) {
      const float dx = float(a);
      // Whole numbers up to 2^12: the squares and their sum are exact.
      const float r = fastSqrt(float(double(dx) * dx + double(dy) * dy));
      const float d = singleSum(float(hw), -r);
      TwirlInside[a] = d > 0;
      if (!TwirlInside[a]) continue;
      // strength x d is exact in double; the other two products round once
      // each, relatively.
      const float angle = singleNear(double(strength) * d * d * k,
                                     [=] { return float(Extended(strength) * d * d * k); });
      TwirlCos[a] = singleCos(angle);
      TwirlSin[a] = singleSin(angle);
    }
    for (int32_t x = 0; x < LayerWidth; ++x) {
      const float dx = float(x - hw);
      const int32_t a = std::abs(x - hw);
      if (!TwirlInside[a]) {
        std::memcpy(at(out, x, y), scratch + (std::size_t(y) * LayerWidth + x) * 3, 3);
        continue;
      }
      const float c = TwirlCos[a];
      const float s = TwirlSin[a];
      // The products are exact in double (14 x 24 bits).
      double t, u;
      const float sx =
          addedExactly(double(dx) * c, -(double(dy) * s), t) && addedExactly(t, hw, u)
              ? float(u)
              : extendedFallback([=] { return float(Extended(dx) * c - Extended(dy) * s + hw); });
      const float sy =
          addedExactly(double(dx) * s, double(dy) * c, t) && addedExactly(t, hh, u)
              ? float(u)
              : extendedFallback([=] { return float(Extended(dx) * s + Extended(dy) * c + hh); });
      store(out, x, y, sampleLayer(ScratchLayer, sx, sy));
    }
  }
}

// Build-then-copy. Displacement by the map's brightness (the largest of its
// three channels); map may be any layer but the scratch one.
void mapDistort(int32_t source, int32_t map, int32_t target, float xScale, float yScale) {
  if (!canBuildInScratch(source, target) || layerData(map) == nullptr) return;
  if (map == ScratchLayer) return;
  uint8_t* scratch = layerData(ScratchLayer);
  const uint8_t* m = layerData(map);
  for (int32_t y = 0; y < LayerHeight; ++y) {
    for (int32_t x = 0; x < LayerWidth; ++x) {
      const uint8_t* p = m + (std::size_t(y) * LayerWidth + x) * 3;
      const uint8_t v = std::max({p[0], p[1], p[2]});
      // v times a scale is exact in double (8 x 24 bits).
      const float fx = float(double(v) * xScale);
      const float fy = float(double(v) * yScale);
      // x and y are whole numbers below 2^13: singles already.
      const float sx = singleSum(float(x), fx);
      const float sy = singleSum(float(y), fy);
      store(scratch, x, y, sampleLayer(source, sx, sy));
    }
  }
  copyScratchTo(target);
}

// Copy-first. The angle around the centre becomes the texture column (a full
// turn spans w columns), depth over the distance the texture row. The centre
// column (dx = 0) repeats the pixel to its left.
void tunnelDistort(int32_t source, int32_t target, float depth) {
  if (!copyToScratch(source, target)) return;
  uint8_t* out = layerData(target);
  const int32_t hw = LayerWidth / 2;
  const int32_t hh = LayerHeight / 2;
  const float scale = float(Extended(LayerWidth) / (2.0L * SinglePi));
  for (int32_t y = 0; y < LayerHeight; ++y) {
    const float dy = float(y - hh);
    Rgb previous{0, 0, 0};  // x = hw >= 1 always follows a computed pixel
    for (int32_t x = 0; x < LayerWidth; ++x) {
      const float dx = float(x - hw);
      if (dx != 0) {
        const float inv = singleQuotient(1.0f, dx);
        // dy x inv is exact in double (24 x 24 bits); double's atan is
        // within 2^-52 of the exact value, relatively.
        const float a =
            singleWhereSure(std::atan(double(dy) * inv), std::fabs(double(dy) * inv) * 0x1p-50,
                            [dy, inv] { return float(std::atan(Extended(dy) * inv)); });
        // hw is below 2^13: a single already.
        const float sx = dx > 0 ? singleSumOfProduct(float(hw), scale, a) : singleProduct(scale, a);
        // double's cos is within 2^-52 of the exact value, relatively, and
        // the two products add 2^-53 each.
        const double depthAt = std::fabs(std::cos(double(a)) * depth * inv);
        const float sy = singleWhereSure(depthAt, depthAt * 0x1p-49, [a, depth, inv] {
          return float(std::fabs(std::cos(Extended(a)) * depth * inv));
        });
        previous = sampleLayer(ScratchLayer, sx, sy);
      }
      store(out, x, y, previous);
    }
  }
}

// Build-then-copy. Columns sweep the angle in steps of 2 pi / h, rows grow
// the radius exponentially from 1 at row 0, around the layer's centre.
void logPolLayer(int32_t source, int32_t target) {
  if (!canBuildInScratch(source, target)) return;
  uint8_t* scratch = layerData(ScratchLayer);
  const float b = float(2.0L * SinglePi / LayerHeight);
  const float cx = float(LayerWidth / 2);
  const float cy = float(LayerHeight / 2);
  for (int32_t x = 0; x < LayerWidth; ++x) {
    const float angle = float(Extended(x) * b);
    ColumnA[x] = std::cos(Extended(angle));
    ColumnB[x] = std::sin(Extended(angle));
    ColumnNearA[x] = double(ColumnA[x]);
    ColumnNearB[x] = double(ColumnB[x]);
  }
  for (int32_t y = 0; y < LayerHeight; ++y) {
    const float radius = float(std::exp(Extended(y) * b));
    for (int32_t x = 0; x < LayerWidth; ++x) {
      const float sx = singleOfExtendedTerm(radius, ColumnA[x], ColumnNearA[x], cx);
      const float sy = singleOfExtendedTerm(radius, ColumnB[x], ColumnNearB[x], cy);
      store(scratch, x, y, sampleLayer(source, sx, sy));
    }
  }
  copyScratchTo(target);
}

// [SECTION] Pixel moves

// Build-then-copy. The source shrunk by half (2 x 2 box average) and
// repeated 2 x 2.
void tileLayer(int32_t source, int32_t target) {
  if (!canBuildInScratch(source, target)) return;
  uint8_t* scratch = layerData(ScratchLayer);
  uint8_t* in = layerData(source);
  for (int32_t y = 0; y < LayerHeight; ++y) {
    const int32_t by = (2 * y) & LayerMaskY;
    const int32_t by1 = (by + 1) & LayerMaskY;
    for (int32_t x = 0; x < LayerWidth; ++x) {
      const int32_t bx = (2 * x) & LayerMaskX;
      const int32_t bx1 = (bx + 1) & LayerMaskX;
      uint8_t* dst = at(scratch, x, y);
      for (int c = 0; c < 3; ++c) {
        dst[c] = uint8_t(
            (at(in, bx, by)[c] + at(in, bx1, by)[c] + at(in, bx, by1)[c] + at(in, bx1, by1)[c]) >>
            2);
      }
    }
  }
  copyScratchTo(target);
}

// Build-then-copy. Random jitter of about +-2^(bits - 1) per axis, the same
// for the same seed. bits is clamped to 0..16: below 0 every shift already
// gives the -1 / 0 of bits 0, and a draw has only 16 bits to spread.
void noiseDistort(int32_t source, int32_t target, int32_t seed, int32_t bits) {
  if (!canBuildInScratch(source, target)) return;
  uint8_t* scratch = layerData(ScratchLayer);
  uint8_t* in = layerData(source);
  RandomState = uint32_t(seed);
  const int shift = 16 - std::clamp(bits, 0, 16);
  for (int32_t y = 0; y < LayerHeight; ++y) {
    for (int32_t x = 0; x < LayerWidth; ++x) {
      const int32_t dx = (nextRandom() - 32767) >> shift;  // arithmetic: toward -infinity
      const int32_t dy = (nextRandom() - 32767) >> shift;
      std::memcpy(at(scratch, x, y), at(in, (x + dx) & LayerMaskX, (y + dy) & LayerMaskY), 3);
    }
  }
  copyScratchTo(target);
}

// Build-then-copy. Positive offsets move the picture left and up; the
// offsets wrap, so only their low bits matter.
void moveDistort(int32_t source, int32_t target, int32_t xOffset, int32_t yOffset) {
  if (!canBuildInScratch(source, target)) return;
  uint8_t* scratch = layerData(ScratchLayer);
  uint8_t* in = layerData(source);
  const int32_t ox = xOffset & LayerMaskX;
  const int32_t oy = yOffset & LayerMaskY;
  for (int32_t y = 0; y < LayerHeight; ++y) {
    for (int32_t x = 0; x < LayerWidth; ++x) {
      std::memcpy(at(scratch, x, y), at(in, (x + ox) & LayerMaskX, (y + oy) & LayerMaskY), 3);
    }
  }
  copyScratchTo(target);
}

// [SECTION] Kaleidoscope

// Four-way mirror of one quadrant, worked in the target. The copy numbers
// quadrants row by row (0 top-left, 1 top-right, 2 bottom-left, 3
// bottom-right); the mirror chain runs clockwise from position q (0 top-left,
// 1 top-right, 2 bottom-right, 3 bottom-left). With different layers and
// quadrant 3 or 4 the chain therefore mirrors the target's previous content
// over the copy. A quadrant outside 1..4 does nothing.
void kaleidLayer(int32_t source, int32_t target, int32_t quadrant) {
  const uint8_t* in = layerData(source);
  uint8_t* out = layerData(target);
  if (in == nullptr || out == nullptr || quadrant < 1 || quadrant > 4) return;
  const int32_t q = quadrant - 1;
  const int32_t w = LayerWidth;
  const int32_t h = LayerHeight;
  const int32_t hw = w / 2;
  const int32_t hh = h / 2;
  const std::size_t halfRow = std::size_t(hw) * 3;

  if (in != out) {
    for (int32_t r = 0; r < hh; ++r) {
      const std::size_t offset = (std::size_t((q / 2) * hh + r) * w + (q % 2) * hw) * 3;
      std::memcpy(out + offset, in + offset, halfRow);
    }
  }
  auto mirror = [&](int32_t step) {
    switch (step) {
      case 0:  // top-left into top-right
        for (int32_t y = 0; y < hh; ++y) {
          for (int32_t i = 0; i < hw; ++i) std::memcpy(at(out, w - 1 - i, y), at(out, i, y), 3);
        }
        break;
      case 1:  // top-right into bottom-right
        for (int32_t y = 0; y < hh; ++y)
          std::memcpy(at(out, hw, h - 1 - y), at(out, hw, y), halfRow);
        break;
      case 2:  // bottom-right into bottom-left
        for (int32_t y = hh; y < 2 * hh; ++y) {
          for (int32_t i = 0; i < hw; ++i) std::memcpy(at(out, i, y), at(out, w - 1 - i, y), 3);
        }
        break;
      default:  // bottom-left into top-left
        for (int32_t y = 0; y < hh; ++y) std::memcpy(at(out, 0, y), at(out, 0, h - 1 - y), halfRow);
        break;
    }
  };
  mirror(q);
  mirror((q + 1) % 4);
  mirror((q + 2) % 4);
}

}  // namespace texgen
