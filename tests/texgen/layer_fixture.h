// A small layer store for one test: initLayers on entry, freeLayers on exit.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "texgen/texgen.h"

namespace texgen {

// The store is 16 x 16 unless a subclass overrides Width or Height. SetUp asserts initLayers, so a
// refused size fails the test before its body runs. TearDown frees the layers, so none outlive a
// test.
class LayerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(initLayers(Width(), Height())); }
  void TearDown() override { freeLayers(); }
  virtual int Width() const { return 16; }
  virtual int Height() const { return 16; }

  // At and Put read and write one pixel's three bytes in red, green, blue order at the address
  // pixelAt gives.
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

// Fills slots from slot 0 in the order given, so Slots({4, 4}) sets slots 0 and 1.
inline OpParams Slots(std::initializer_list<float> values) {
  OpParams p;
  int n = 0;
  for (float v : values) p.slot[n++] = v;
  return p;
}

inline std::ostream& operator<<(std::ostream& os, Rgb c) {
  return os << "(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << ")";
}

}  // namespace texgen
