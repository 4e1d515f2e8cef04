// The six layers: their buffers, their size, and the working copy that
// filters and distortions take of a source.
#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "texgen/operations.h"
#include "texgen/texgen.h"

namespace texgen {

int32_t LayerWidth = 0;
int32_t LayerHeight = 0;
int32_t LayerMaskX = 0;
int32_t LayerMaskY = 0;

namespace {

struct FreeLayer {
  void operator()(uint8_t* layer) const { std::free(layer); }
};

// Owned here between initLayers and freeLayers; Layers[] only points into
// them. Each comes from calloc: memory fresh from the system is zero already
// and is not cleared a second time. Separate blocks keep a stray write past
// one layer visible to the address sanitizer.
std::unique_ptr<uint8_t, FreeLayer> LayerBuffers[TextureLayerCount];
uint8_t* Layers[TextureLayerCount] = {};

}  // namespace

bool validLayerSide(int32_t n) {
  return n >= 2 && n <= MaxLayerSize && std::has_single_bit(uint32_t(n));
}

// [SECTION] Layers

bool layersAllocated() {
  return Layers[0] != nullptr;
}

uint8_t* layerData(int32_t n) {
  return isLayerNumber(n) ? Layers[n] : nullptr;
}

bool initLayers(int32_t width, int32_t height) {
  if (!validLayerSide(width) || !validLayerSide(height)) return false;
  const std::size_t bytes = std::size_t(width) * std::size_t(height) * 3;
  for (int n = 0; n < TextureLayerCount; ++n) {
    LayerBuffers[n].reset(static_cast<uint8_t*>(std::calloc(bytes, 1)));  // layer 5 included
    if (!LayerBuffers[n]) throw std::bad_alloc();
    Layers[n] = LayerBuffers[n].get();
  }
  for (auto& program : ProgramStore) program.count = 0;
  LayerWidth = width;
  LayerHeight = height;
  LayerMaskX = width - 1;
  LayerMaskY = height - 1;
  return true;
}

void freeLayers() {
  for (int n = 0; n < TextureLayerCount; ++n) {
    LayerBuffers[n].reset();
    Layers[n] = nullptr;
  }
  LayerWidth = LayerHeight = LayerMaskX = LayerMaskY = 0;
}

// [SECTION] Working copy

const uint8_t* copyToScratch(int32_t source, int32_t target) {
  const uint8_t* in = layerData(source);
  uint8_t* scratch = layerData(ScratchLayer);
  if (in == nullptr || scratch == nullptr || layerData(target) == nullptr) return nullptr;
  if (target == ScratchLayer) return nullptr;
  if (in != scratch) std::memcpy(scratch, in, layerBytes());
  return scratch;
}

}  // namespace texgen
