// Every operation of this group given a layer number outside 0..5, or
// called while no layers exist, leaves everything as it was.
#include <functional>
#include <vector>

#include "tests/support/texgen_fixture.h"

namespace texgen {
namespace {

// Each operation with its layer arguments taken from (a, b, c) in order and
// ordinary values for the rest.
struct AnyOp {
  // The name is shown by SCOPED_TRACE so a failure points to one operation.
  const char* name;
  // Only these leading positions are swapped for bad numbers. The third argument of a two-layer
  // operation is ignored by its lambda.
  int layers;  // how many of (a, b, c) are layer numbers
  // Each lambda fixes the non-layer arguments to ordinary values, so only the layer numbers decide
  // whether the call is rejected.
  std::function<void(int32_t, int32_t, int32_t)> op;
};

// Both tests walk this one list, so an operation added here is checked for bad layer numbers and
// for missing layers alike.
const std::vector<AnyOp>& AllOperations() {
  // A function-local static, built on first use and shared by both tests.
  static const std::vector<AnyOp> ops = {
      {"addLayers", 3, [](int a, int b, int c) { addLayers(a, b, c, 0.5f, 0.5f); }},
      {"mulLayers", 3, [](int a, int b, int c) { mulLayers(a, b, c, 1.0f, 1.0f); }},
      {"randCombineLayers", 3, [](int a, int b, int c) { randCombineLayers(a, b, c, 0.5f, 0.5f); }},
      {"minCombineLayers", 3, [](int a, int b, int c) { minCombineLayers(a, b, c, 1.0f, 1.0f); }},
      {"maxCombineLayers", 3, [](int a, int b, int c) { maxCombineLayers(a, b, c, 1.0f, 1.0f); }},
      {"xorLayers", 3, [](int a, int b, int c) { xorLayers(a, b, c, 1.0f, 1.0f); }},
      {"orLayers", 3, [](int a, int b, int c) { orLayers(a, b, c, 1.0f, 1.0f); }},
      {"andLayers", 3, [](int a, int b, int c) { andLayers(a, b, c, 1.0f, 1.0f); }},
      {"scaleLayerRGB", 2, [](int a, int b, int) { scaleLayerRGB(a, b, 0.5f, 2.0f, 1.0f); }},
      {"scaleLayerHSV", 2, [](int a, int b, int) { scaleLayerHSV(a, b, 0.5f, 2.0f, 1.0f); }},
      {"adjustLayerRGB", 2, [](int a, int b, int) { adjustLayerRGB(a, b, 5, -5, 9); }},
      {"adjustLayerHSV", 2, [](int a, int b, int) { adjustLayerHSV(a, b, 30.0f, 0.1f, 9.0f); }},
      {"sineLayerRGB", 2, [](int a, int b, int) { sineLayerRGB(a, b, 0.1f, 0.2f, 0.3f); }},
      {"equalizeRGB", 2, [](int a, int b, int) { equalizeRGB(a, b); }},
      {"stretchRGB", 2, [](int a, int b, int) { stretchRGB(a, b); }},
      {"invertLayer", 2, [](int a, int b, int) { invertLayer(a, b); }},
      {"woodLayer", 2, [](int a, int b, int) { woodLayer(a, b, 3); }},
      {"embossLayer", 2, [](int a, int b, int) { embossLayer(a, b); }},
      {"blurLayer", 2, [](int a, int b, int) { blurLayer(a, b); }},
      {"sharpenLayer", 2, [](int a, int b, int) { sharpenLayer(a, b); }},
      {"edgeHLayer", 2, [](int a, int b, int) { edgeHLayer(a, b); }},
      {"edgeVLayer", 2, [](int a, int b, int) { edgeVLayer(a, b); }},
      {"motionBlur", 2, [](int a, int b, int) { motionBlur(a, b, 2); }},
      {"makeTilable", 2, [](int a, int b, int) { makeTilable(a, b, 1); }},
      {"medianLayer", 2, [](int a, int b, int) { medianLayer(a, b); }},
      {"sculptureLayer", 2, [](int a, int b, int) { sculptureLayer(a, b); }},
      {"erodeLayer", 2, [](int a, int b, int) { erodeLayer(a, b); }},
      {"dilateLayer", 2, [](int a, int b, int) { dilateLayer(a, b); }},
      {"sineDistort", 2, [](int a, int b, int) { sineDistort(a, b, 0.4f, 1.5f, 0.3f, 2.5f); }},
      {"twirlLayer", 2, [](int a, int b, int) { twirlLayer(a, b, 3.0f, 0.8f); }},
      {"mapDistort", 3, [](int a, int b, int c) { mapDistort(a, b, c, 0.02f, 0.03f); }},
      {"tileLayer", 2, [](int a, int b, int) { tileLayer(a, b); }},
      {"noiseDistort", 2, [](int a, int b, int) { noiseDistort(a, b, 5, 3); }},
      {"moveDistort", 2, [](int a, int b, int) { moveDistort(a, b, 3, -2); }},
      {"kaleidLayer", 2, [](int a, int b, int) { kaleidLayer(a, b, 2); }},
      {"tunnelDistort", 2, [](int a, int b, int) { tunnelDistort(a, b, 6.0f); }},
      {"logPolLayer", 2, [](int a, int b, int) { logPolLayer(a, b); }},
  };
  return ops;
}

class SafetyTest : public OpsTest {};

// Layer arguments outside 0..5 must be rejected before any pixel or RandomState changes, including
// the extreme int32 values.
TEST_F(SafetyTest, LayerNumbersOutsideZeroToFiveDoNothing) {
  // Each layer gets a different seed, so writing one layer's data into another would show in the
  // snapshot.
  for (int n = 0; n < TextureLayerCount; ++n) Noise(n, n + 1);
  // Taken once. Since no call may change anything, every later call is compared against this same
  // state.
  const auto before = SnapshotAll();
  for (const AnyOp& o : AllOperations()) {
    SCOPED_TRACE(o.name);
    for (int position = 0; position < o.layers; ++position) {
      for (int bad : {-1, 6, INT32_MIN, INT32_MAX}) {
        // The other positions keep valid, distinct layers 0, 1 and 2, so only the one bad number
        // can cause the rejection.
        int layers[3] = {0, 1, 2};
        layers[position] = bad;
        // Reset before each call. The check after it catches an operation that draws random
        // numbers before it rejects the layer.
        RandomState = 11;
        o.op(layers[0], layers[1], layers[2]);
        EXPECT_EQ(SnapshotAll(), before) << "layer " << bad << " in position " << position;
        EXPECT_EQ(RandomState, 11u);
      }
    }
  }
}

// After freeLayers, every operation must return without writing, using random numbers or
// allocating layers again.
TEST_F(SafetyTest, WithoutLayersEveryOperationDoesNothing) {
  freeLayers();
  for (const AnyOp& o : AllOperations()) {
    SCOPED_TRACE(o.name);
    RandomState = 11;
    // The layer numbers are valid, so the only reason to do nothing is that no layers exist.
    o.op(0, 1, 2);
    EXPECT_EQ(RandomState, 11u);
    // Checked after each operation: an operation that allocated layers would leave them in place
    // for the later ones.
    EXPECT_FALSE(layersAllocated());
  }
}

// A program file can carry any weight; past 64 passes a pixel the dissolve
// stops counting, so a huge weight ends, with the result of the cap.
TEST_F(SafetyTest, RandomDissolveStopsAtItsPassCap) {
  // Two different noise sources, so the dissolve's choice between them shows in layer 2.
  Noise(0, 3);
  Noise(1, 4);
  // A weight of 1e9 must finish, because the pass count is capped.
  randCombineLayers(0, 1, 2, 1e9f, 0.5f);
  const auto huge = SnapshotAll();
  // A weight picked so that its pass count reaches the cap of 64. Equal snapshots show that the
  // huge weight produced exactly the capped result.
  randCombineLayers(0, 1, 2, 64.0f / 1.5f * 2, 0.5f);
  EXPECT_EQ(SnapshotAll(), huge);
}

}  // namespace
}  // namespace texgen
