// The 46 texture operations, with the argument types the dispatcher hands
// them: layer numbers and integers as int32_t (slots truncated toward zero),
// reals as float (single), flags as bool (slot == 1.0).
//
// Every operation writes every pixel of its target layer and returns nothing.
// Called through runOperation, layer arguments are already known to be 0..5
// and the layers allocated; a direct caller must ensure the same.
// Operations marked "scratch" copy their source into ScratchLayer first, so
// source and target may be the same layer; they overwrite ScratchLayer.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "texgen/texgen.h"

namespace texgen {

// [SECTION] Generators (generators.cpp), opcodes 0..8

// amplitude masks the draws by AND (amplitude - 1); seed 0 continues the
// current sequence. A step below 1 leaves the target black and draws nothing.
void subPlasma(int32_t target, int32_t step, int32_t seed, int32_t amplitude, bool coloured);
void sinePlasma(int32_t target, float xFrequency, float yFrequency, float amplitude);
// persistence in 256ths; scratch.
void perlinNoise(int32_t target, int32_t step, int32_t seed, int32_t amplitude, int32_t persistence,
                 int32_t octaves, bool coloured);
void particle(int32_t target, float falloff);
void colorLayer(int32_t target, int32_t red, int32_t green, int32_t blue);
// Cell sizes below 1 give a layer of the second colour.
void checkerBoardLayer(int32_t target, int32_t cellWidth, int32_t cellHeight, int32_t red1,
                       int32_t green1, int32_t blue1, int32_t red2, int32_t green2, int32_t blue2);
constexpr int32_t MaxBlobs = 16;  // count is clamped to 0..MaxBlobs
void blobsLayer(int32_t target, int32_t seed, int32_t count, bool coloured);
// A blob's falloff at scaled distance d, the cubic at extended precision
// rounded to single: written out, and through its double shortcut (what
// blobsLayer uses where extended arithmetic is done in software).
float plainBlobFalloff(float d);
float blobFalloff(float d);
void mandelBrot(int32_t target, float left, float width, float top, float height, float bailout);
void cellMachine(int32_t target, int32_t seed, int32_t rule);

// [SECTION] Combine and colour (combine.cpp), opcodes 10..17, 20..26, 30, 32

void addLayers(int32_t sourceA, int32_t sourceB, int32_t target, float weightA, float weightB);
void mulLayers(int32_t sourceA, int32_t sourceB, int32_t target, float weightA, float weightB);
void randCombineLayers(int32_t sourceA, int32_t sourceB, int32_t target, float weightA,
                       float weightB);
void minCombineLayers(int32_t sourceA, int32_t sourceB, int32_t target, float weightA,
                      float weightB);
void maxCombineLayers(int32_t sourceA, int32_t sourceB, int32_t target, float weightA,
                      float weightB);
void xorLayers(int32_t sourceA, int32_t sourceB, int32_t target, float weightA, float weightB);
void orLayers(int32_t sourceA, int32_t sourceB, int32_t target, float weightA, float weightB);
void andLayers(int32_t sourceA, int32_t sourceB, int32_t target, float weightA, float weightB);

void scaleLayerRGB(int32_t source, int32_t target, float redFactor, float greenFactor,
                   float blueFactor);
void scaleLayerHSV(int32_t source, int32_t target, float hueFactor, float saturationFactor,
                   float valueFactor);
void adjustLayerRGB(int32_t source, int32_t target, int32_t redOffset, int32_t greenOffset,
                    int32_t blueOffset);
void adjustLayerHSV(int32_t source, int32_t target, float hueOffset, float saturationOffset,
                    float valueOffset);
void sineLayerRGB(int32_t source, int32_t target, float redFrequency, float greenFrequency,
                  float blueFrequency);
void equalizeRGB(int32_t source, int32_t target);
void stretchRGB(int32_t source, int32_t target);
void invertLayer(int32_t source, int32_t target);
void woodLayer(int32_t source, int32_t target, int32_t bits);

// [SECTION] Filters (filters.cpp), opcodes 31, 33..39, 48, 50, 51; all scratch

void embossLayer(int32_t source, int32_t target);
void blurLayer(int32_t source, int32_t target);
void sharpenLayer(int32_t source, int32_t target);
void edgeHLayer(int32_t source, int32_t target);
void edgeVLayer(int32_t source, int32_t target);
void motionBlur(int32_t source, int32_t target, int32_t radius);
void makeTilable(int32_t source, int32_t target, int32_t margin);
void medianLayer(int32_t source, int32_t target);
void sculptureLayer(int32_t source, int32_t target);
void erodeLayer(int32_t source, int32_t target);
void dilateLayer(int32_t source, int32_t target);

// [SECTION] Distortions (distortions.cpp), opcodes 40..47, 49; all scratch

void sineDistort(int32_t source, int32_t target, float rowFrequency, float rowAmplitude,
                 float columnFrequency, float columnAmplitude);
void twirlLayer(int32_t source, int32_t target, float strength, float radiusScale);
void mapDistort(int32_t source, int32_t map, int32_t target, float xScale, float yScale);
void tileLayer(int32_t source, int32_t target);
void noiseDistort(int32_t source, int32_t target, int32_t seed, int32_t bits);
void moveDistort(int32_t source, int32_t target, int32_t xOffset, int32_t yOffset);
void kaleidLayer(int32_t source, int32_t target, int32_t quadrant);
void tunnelDistort(int32_t source, int32_t target, float depth);
void logPolLayer(int32_t source, int32_t target);

// [SECTION] Working copy (layer_store.cpp)

// Copies source into ScratchLayer (unless it is that layer) and returns the
// copy, or nullptr when the operation must do nothing: a bad layer number, no
// layers, or target = ScratchLayer, which would overwrite the copy being read.
const uint8_t* copyToScratch(int32_t source, int32_t target);

// [SECTION] Descriptors (operations.cpp): one row per opcode drives the
// dispatcher and operationText alike.

// How one argument is made from the slots.
enum class ArgKind : uint8_t {
  Layer,     // int(slot), must be a layer number 0..5 or the call is skipped
  Int,       // int(slot): truncated toward zero
  Real,      // real(slot): the single as stored
  Flag,      // flag(slot): slot == 1.0f
  RealDiff,  // real(slot - slotB): difference rounded to single
  Fixed,     // the constant `value`, no slot
};

struct ArgSpec {
  ArgKind kind;
  uint8_t slot = 0;
  uint8_t slotB = 0;
  float value = 0;
  const char* name = "";  // the operation's parameter, for listings and help
  // Where the argument usually lies (Int, Real, RealDiff), for editors' sliders:
  // a suggestion, not a limit; any value the slot holds still runs.
  float typicalLow = 0;
  float typicalHigh = 0;
};

constexpr int MaxArgs = 10;

struct OperationDescriptor {
  int32_t opcode;
  const char* name;  // lower camel case, as written in the text form
  bool isGenerator;  // writes its whole target from its parameters alone
  uint8_t argCount;
  std::array<ArgSpec, MaxArgs> args;
  // Converts params as args say and calls the operation (no checks).
  void (*invoke)(const std::array<ArgSpec, MaxArgs>& args, const OpParams& params);
};

// All descriptors in opcode order.
std::span<const OperationDescriptor> operationDescriptors();
// The descriptor of opcode, or nullptr when the opcode has none.
const OperationDescriptor* findOperation(int32_t opcode);
// The descriptor named name, or nullptr.
const OperationDescriptor* findOperation(std::string_view name);

// True when appending opcode to a program empties the program first: every
// generator, and the opcodes without an operation that lie below the first
// non-generator (9 and the negative ones), which the store treats alike.
bool clearsProgram(int32_t opcode);

// One entry as a line of text: "subPlasma(0,8,1234,256,true);"; a single
// space for an opcode without a descriptor. No spaces, no line end.
std::string operationText(int32_t opcode, const OpParams& params);

}  // namespace texgen
