// Tiny layer stores for the texgen tests: initLayers on entry, freeLayers on
// exit, 16 x 16 unless a test names another size; pixel helpers and
// generated pictures whose every pixel is known.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <ostream>
#include <vector>

#include "texgen/operations.h"
#include "texgen/texgen.h"

namespace texgen {

inline std::ostream& operator<<(std::ostream& os, Rgb c) {
  return os << "(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << ")";
}

class LayerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(initLayers(Width(), Height())); }
  void TearDown() override { freeLayers(); }
  virtual int Width() const { return 16; }
  virtual int Height() const { return 16; }

  // Replaces the store with one of another size.
  static void Resize(int w, int h) {
    freeLayers();
    ASSERT_TRUE(initLayers(w, h));
  }

  static Rgb At(int layer, int x, int y) {
    const uint8_t* p = pixelAt(layer, x, y);
    return {p[0], p[1], p[2]};
  }
  static void Put(int layer, int x, int y, Rgb c) {
    uint8_t* p = pixelAt(layer, x, y);
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
  }
  static void Fill(int layer, Rgb c) {
    for (int y = 0; y < LayerHeight; ++y) {
      for (int x = 0; x < LayerWidth; ++x) Put(layer, x, y, c);
    }
  }
  // A busy picture: every byte differs from its neighbours in a way no
  // symmetry or shift reproduces.
  static void Noise(int layer, uint32_t seed = 1) {
    uint32_t s = seed * 2654435761u + 12345u;
    uint8_t* p = layerData(layer);
    for (std::size_t i = 0; i < layerBytes(); ++i) {
      s = s * 1103515245u + 12345u;
      p[i] = uint8_t(s >> 23);
    }
  }
  // Pixel (x, y) holds (x, y, 200): a read position can be decoded from it.
  static void Coordinates(int layer) {
    for (int y = 0; y < LayerHeight; ++y) {
      for (int x = 0; x < LayerWidth; ++x) Put(layer, x, y, {uint8_t(x), uint8_t(y), 200});
    }
  }
  static std::vector<uint8_t> Snapshot(int layer) {
    const uint8_t* p = layerData(layer);
    return std::vector<uint8_t>(p, p + layerBytes());
  }
  static std::vector<std::vector<uint8_t>> SnapshotAll() {
    std::vector<std::vector<uint8_t>> all;
    for (int n = 0; n < TextureLayerCount; ++n) all.push_back(Snapshot(n));
    return all;
  }
};

// The operation tests' store: 8 x 8, small enough to reason about pixel by
// pixel.
class OpsTest : public LayerTest {
 protected:
  int Width() const override { return 8; }
  int Height() const override { return 8; }
};

inline OpParams Slots(std::initializer_list<float> values) {
  OpParams p;
  int n = 0;
  for (float v : values) p.slot[n++] = v;
  return p;
}

}  // namespace texgen
