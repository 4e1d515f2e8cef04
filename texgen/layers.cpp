// Layer store, program store and its editing, the dispatcher, the program
// file and the numeric helpers shared by all operations.
#include <algorithm>
#include <bit>
#include <cmath>
#include <fstream>
#include <memory>

#include "texgen/operations.h"
#include "texgen/texgen.h"

namespace texgen {

// Set by initLayers and reset to 0 by freeLayers. Each side is a power of two, so the side minus
// one has every lower bit set: a side of 256 gives a mask of 255.
int32_t LayerWidth = 0;
int32_t LayerHeight = 0;
int32_t LayerMaskX = 0;
int32_t LayerMaskY = 0;
// initLayers sets every count here to 0, and renderTextureFile replaces the whole set with the
// programs it loads.
ProgramSet ProgramStore{};
// Changed only by nextRandom, which multiplies it in place.
uint32_t RandomState = 0;

namespace {

// Owned here between initLayers and freeLayers; Layers[] only points into them.
std::unique_ptr<uint8_t[]> LayerBuffers[TextureLayerCount];
uint8_t* Layers[TextureLayerCount] = {};

// Accepts powers of two from 2 to MaxLayerSize. A side of 6 fails has_single_bit, and a side of 1
// fails the lower bound.
bool validSide(int32_t n) {
  return n >= 2 && n <= MaxLayerSize && std::has_single_bit(uint32_t(n));
}

bool validProgram(int32_t program) {
  return program >= 0 && program < ProgramCount;
}
bool validIndex(int32_t index) {
  return index >= 0 && index < MaxOperations;
}

// Writes little-endian, lowest byte first, so 0x01020304 is stored as 04 03 02 01. get32 reads the
// bytes back in the same order.
void put32(uint8_t* out, uint32_t v) {
  out[0] = uint8_t(v);
  out[1] = uint8_t(v >> 8);
  out[2] = uint8_t(v >> 16);
  out[3] = uint8_t(v >> 24);
}

uint32_t get32(const uint8_t* in) {
  return uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16 | uint32_t(in[3]) << 24;
}

}  // namespace

// [SECTION] Layers

bool layersAllocated() {
  // initLayers fills every layer together and freeLayers clears them together, so testing layer 0
  // answers for all of them.
  return Layers[0] != nullptr;
}

uint8_t* layerData(int32_t n) {
  // Gives null both for a number outside the layer range and before initLayers, so a caller needs
  // only one test.
  return isLayerNumber(n) ? Layers[n] : nullptr;
}

bool initLayers(int32_t width, int32_t height) {
  // A size that is refused returns false before anything changes, so the current layers and
  // programs remain as they were.
  if (!validSide(width) || !validSide(height)) return false;
  const std::size_t bytes = std::size_t(width) * std::size_t(height) * 3;
  for (int n = 0; n < TextureLayerCount; ++n) {
    LayerBuffers[n] = std::make_unique<uint8_t[]>(bytes);  // zero-filled, layer 5 included
    Layers[n] = LayerBuffers[n].get();
  }
  // The opcodes and parameters stay in memory, but with a count of 0 no entry runs, and
  // encodeProgramFile writes a count of 0.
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

// [SECTION] Programs and the dispatcher

int32_t runnableCount(const LayerProgram& program) {
  // decodeProgramFile stores whatever count the file holds, so every reader clamps it. A count of
  // -3 runs nothing, and 500 runs MaxOperations entries.
  return std::clamp(program.count, 0, MaxOperations);
}

void runOperation(int32_t opcode, const OpParams& params) {
  const OperationDescriptor* d = findOperation(opcode);
  // An unknown opcode, or a call made before initLayers, is dropped without any report.
  if (d == nullptr || !layersAllocated()) return;
  for (std::size_t n = 0; n < d->argCount; ++n) {
    const ArgSpec& arg = d->args[n];
    // Each layer argument is truncated the same way convert truncates it. A slot that names no
    // layer, such as -1 or NaN, drops the whole call. Other arguments are passed on unchecked.
    if (arg.kind == ArgKind::Layer && !isLayerNumber(truncToInt32(params.slot[arg.slot]))) return;
  }
  // The descriptor's own argument specs are passed back in, so invokeWith converts each slot as
  // its table row says.
  d->invoke(d->args, params);
}

void addOperation(int32_t program, bool run, int32_t opcode, const OpParams& params,
                  int32_t index) {
  if (!validProgram(program)) return;
  LayerProgram& p = ProgramStore[program];
  // A non-negative index edits that entry in place. count is left alone and nothing runs, so an
  // index at or past count changes nothing that runs.
  if (index >= 0) {
    if (validIndex(index)) replaceOperation(program, index, opcode, params);
    return;
  }
  // A generator overwrites its whole layer, so what came before it is dead.
  if (opcode < 10) p.count = 0;
  // The new entry goes at the clamped count. After a generator has reset count, it becomes entry
  // 0.
  const int32_t at = runnableCount(p);
  if (at >= MaxOperations) return;  // full: the 101st entry is refused
  p.opcodes[at] = opcode;
  p.params[at] = params;
  p.count = at + 1;
  // Only the new operation runs, on top of whatever the layers already hold.
  if (run) runOperation(opcode, params);
}

void removeLastOperation(int32_t program, bool rerun) {
  if (!validProgram(program)) return;
  LayerProgram& p = ProgramStore[program];
  // The count is clamped first, so a count above MaxOperations read from a file drops to
  // MaxOperations - 1.
  p.count = runnableCount(p);
  if (p.count > 0) --p.count;
  if (!rerun) return;
  if (p.count > 0) {
    // Replays this program's remaining entries from the first one. Layers that only other programs
    // write keep what they hold.
    for (int32_t n = 0; n < p.count; ++n) runOperation(p.opcodes[n], p.params[n]);
  } else if (layersAllocated()) {
    // With no entries left, the layer whose number matches the program is filled with black
    // instead.
    colorLayer(program, 0, 0, 0);
  }
}

void replaceOperation(int32_t program, int32_t index, int32_t opcode, const OpParams& params) {
  if (!validProgram(program) || !validIndex(index)) return;
  // An entry at or past count may be written here. It runs only once count grows past it, and an
  // append at that index overwrites it.
  ProgramStore[program].opcodes[index] = opcode;
  ProgramStore[program].params[index] = params;
}

void runProgramStore() {
  // Programs run in the order of the set, and each program's entries run in order, so a later
  // program can read layers that an earlier one wrote.
  for (const LayerProgram& p : ProgramStore) {
    const int32_t count = runnableCount(p);
    for (int32_t n = 0; n < count; ++n) runOperation(p.opcodes[n], p.params[n]);
  }
}

// [SECTION] Program file

void encodeProgramFile(const ProgramSet& programs, std::span<uint8_t, ProgramFileBytes> out) {
  // Per program, the layout is the count, then all MaxOperations opcodes, then every slot of every
  // entry, unused ones included. Each program therefore takes the same number of bytes whatever
  // its count.
  uint8_t* at = out.data();
  for (const LayerProgram& p : programs) {
    put32(at, uint32_t(p.count));
    at += 4;
    for (int32_t opcode : p.opcodes) {
      put32(at, uint32_t(opcode));
      at += 4;
    }
    for (const OpParams& params : p.params) {
      for (float slot : params.slot) {
        // The float's bit pattern is stored unchanged, so decoding gives back the same value, NaNs
        // and signed zeros included.
        put32(at, std::bit_cast<uint32_t>(slot));
        at += 4;
      }
    }
  }
}

void decodeProgramFile(std::span<const uint8_t, ProgramFileBytes> in, ProgramSet& programs) {
  const uint8_t* at = in.data();
  for (LayerProgram& p : programs) {
    // The count is kept exactly as written, even if negative or too large. runnableCount clamps it
    // wherever it is used.
    p.count = int32_t(get32(at));
    at += 4;
    for (int32_t& opcode : p.opcodes) {
      opcode = int32_t(get32(at));
      at += 4;
    }
    for (OpParams& params : p.params) {
      for (float& slot : params.slot) {
        slot = std::bit_cast<float>(get32(at));
        at += 4;
      }
    }
  }
}

const char* fileResultText(FileResult result) {
  switch (result) {
    case FileResult::Ok:
      return "ok";
    case FileResult::CannotOpen:
      return "cannot open the file";
    case FileResult::ShortFile:
      return "the file is shorter than 22020 bytes";
    case FileResult::CannotWrite:
      return "cannot write the file";
    case FileResult::BadSize:
      return "the size must be a power of two from 2 to 8192 on each side";
  }
  return "unknown error";
}

FileResult readProgramFile(const std::string& path, ProgramSet& programs) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return FileResult::CannotOpen;
  std::array<uint8_t, ProgramFileBytes> image;
  file.read(reinterpret_cast<char*>(image.data()), image.size());
  // A file shorter than the image returns ShortFile before decoding, so programs is left
  // untouched. Bytes past the image are never read.
  if (file.gcount() != std::streamsize(image.size())) return FileResult::ShortFile;
  decodeProgramFile(image, programs);
  return FileResult::Ok;
}

FileResult writeProgramFile(const std::string& path, const ProgramSet& programs) {
  std::array<uint8_t, ProgramFileBytes> image;
  encodeProgramFile(programs, image);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) return FileResult::CannotWrite;
  file.write(reinterpret_cast<const char*>(image.data()), image.size());
  file.close();
  // close flushes the buffer, and testing the stream state after it also catches a failed final
  // write.
  return file ? FileResult::Ok : FileResult::CannotWrite;
}

FileResult renderTextureFile(uint32_t*& pixels, const std::string& fileName, int32_t width,
                             int32_t height, bool allocate) {
  if (!validSide(width) || !validSide(height)) return FileResult::BadSize;
  // Read first so that a bad file leaves the caller's block and the store alone.
  ProgramSet loaded;
  const FileResult read = readProgramFile(fileName, loaded);
  if (read != FileResult::Ok) return read;

  const std::size_t count = std::size_t(width) * std::size_t(height);
  // With allocate false, the caller's block must already hold width × height entries. With
  // allocate true, a block made with new[] is handed to the caller.
  if (allocate) pixels = new uint32_t[count];
  // Any layers and programs held before this call are replaced. The sides were checked above, so
  // this call does not return false.
  initLayers(width, height);
  ProgramStore = loaded;
  runProgramStore();
  const uint8_t* rgb = layerData(OutputLayer);
  for (std::size_t k = 0; k < count; ++k, rgb += 3) {
    // Packed as 0x00RRGGBB: red 1, green 2 and blue 3 give 0x010203.
    pixels[k] = uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
  }
  // The layers are released before returning, so layersAllocated is false afterwards. ProgramStore
  // still holds the loaded programs.
  freeLayers();
  return FileResult::Ok;
}

// [SECTION] Random numbers

int32_t nextRandom() {
  // The state is only ever multiplied, and the return value is bits 16..31, so it lies in
  // 0..65535. From state 1 the state becomes 22695477, and 22695477 >> 16 = 346.
  RandomState *= 22695477u;
  return int32_t(RandomState >> 16);
}

// [SECTION] Numeric helpers

float cosineWeight(float f) {
  // An f of 0 gives 0, 0.5 gives 0.5 and 1 gives 1, and the curve is flat at both ends of the
  // cell.
  constexpr float SinglePi = 3.14159274f;
  return float((1.0L - std::cos(static_cast<long double>(f) * SinglePi)) * 0.5L);
}

Rgb cosineBlend(Rgb c00, Rgb c10, Rgb c01, Rgb c11, float wx, float wy) {
  // Bilinear weights built from the cosine weights, and the four weights sum to one. With wx 0.5
  // and wy 0, a c00 red of 0 and a c10 red of 200 give a red of 100.
  const float ux = float(1.0L - wx);
  const float uy = float(1.0L - wy);
  const float w00 = ux * uy;  // float * float rounds once to single
  const float w10 = wx * uy;
  const float w01 = ux * wy;
  const float w11 = wx * wy;
  auto channel = [&](uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    const long double sum = static_cast<long double>(a) * w00 + static_cast<long double>(b) * w10 +
                            static_cast<long double>(c) * w01 + static_cast<long double>(d) * w11;
    // Truncates toward zero and keeps the low 8 bits, so a sum of 99.99 gives 99, not 100.
    return wrapToByte(sum);
  };
  return {channel(c00.r, c10.r, c01.r, c11.r), channel(c00.g, c10.g, c01.g, c11.g),
          channel(c00.b, c10.b, c01.b, c11.b)};
}

Rgb cosineInterpolate(Rgb c00, Rgb c10, Rgb c01, Rgb c11, float fx, float fy) {
  return cosineBlend(c00, c10, c01, c11, cosineWeight(fx), cosineWeight(fy));
}

Rgb sampleLayer(int32_t layer, float x, float y) {
  const int32_t ix = truncToInt32(x);
  const int32_t iy = truncToInt32(y);
  auto at = [&](int32_t px, int32_t py) {
    const uint8_t* p = pixelAt(layer, px, py);
    return Rgb{p[0], p[1], p[2]};
  };
  // ix + 1 in unsigned arithmetic: INT32_MAX wraps like the mask expects.
  const int32_t ix1 = int32_t(uint32_t(ix) + 1u);
  const int32_t iy1 = int32_t(uint32_t(iy) + 1u);
  // The fraction is taken against the truncated integer. For x = -1.25, ix is -1 and fx is -0.25.
  // cosineWeight is even in f, so -0.25 gets the same weight as 0.25.
  const float fx = float(static_cast<long double>(x) - ix);
  const float fy = float(static_cast<long double>(y) - iy);
  return cosineInterpolate(at(ix, iy), at(ix1, iy), at(ix, iy1), at(ix1, iy1), fx, fy);
}

void rgbToHsv(float r, float g, float b, float& h, float& s, float& v) {
  float max = g < r ? r : g;
  if (max < b) max = b;
  float min = g > r ? r : g;
  if (min > b) min = b;
  v = max;
  s = 0;
  // Saturation is the spread divided by the maximum: (255, 0, 0) gives 1, and any grey gives 0.
  if (max != 0) s = float((static_cast<long double>(max) - min) / max);
  if (s == 0) {
    // A grey has no hue, so -1 marks it and the hue is not wrapped.
    h = -1;
    return;
  }
  const float d = float(static_cast<long double>(max) - min);
  const float rc = float(static_cast<long double>(max) - r);
  const float gc = float(static_cast<long double>(max) - g);
  const float bc = float(static_cast<long double>(max) - b);
  // The hue is first a sector position: red at 0, green at 2 and blue at 4, each within ±1 toward
  // its neighbours. For example, (0, 255, 0) gives 2, which becomes 120 after the multiply below.
  if (r == max) {
    h = float((static_cast<long double>(bc) - gc) / d);
  } else if (g == max) {
    h = float(2.0L + (static_cast<long double>(rc) - bc) / d);
  } else {
    h = float(4.0L + (static_cast<long double>(gc) - rc) / d);
  }
  h = float(static_cast<long double>(h) * 60.0L);
  while (h < 0) h = float(static_cast<long double>(h) + 360.0L);
  while (h >= 360) h = float(static_cast<long double>(h) - 360.0L);
}

void hsvToRgb(float h, float s, float v, float& r, float& g, float& b) {
  // Below 2^26 subtracting 360 is exact, so the remainder equals the loop of
  // repeated additions / subtractions; above it the loop could not finish.
  if (std::isfinite(h)) {
    if (std::fabs(h) >= 67108864.0f) h = std::fmod(h, 360.0f);
    while (h < 0) h = h + 360.0f;
    while (h >= 360) h = h - 360.0f;
  }
  if (s == 0) {
    r = g = b = v;
    return;
  }
  // Divides by 60 by multiplying with its rounded reciprocal. An h of 90 gives hs 1.5, sector i 1
  // and f 0.5. With s 1 and v 1 that makes p 0, q 0.5 and t 0.5, and case 1 returns (0.5, 1, 0).
  const float hs = float(static_cast<long double>(h) * 0.016666667L);
  const float i = std::trunc(hs);
  const float f = float(static_cast<long double>(hs) - i);
  const float p = float((1.0L - s) * v);
  const float q = float((1.0L - static_cast<long double>(s) * f) * v);
  const float t = float((1.0L - (1.0L - f) * s) * v);
  // Sector 6 (h just below 360 rounding up) has f = 0 and reads like sector
  // 0; so does a NaN hue.
  switch (std::isfinite(i) ? int(i) : 0) {
    case 1:
      r = q, g = v, b = p;
      break;
    case 2:
      r = p, g = v, b = t;
      break;
    case 3:
      r = p, g = q, b = v;
      break;
    case 4:
      r = t, g = p, b = v;
      break;
    case 5:
      r = v, g = p, b = q;
      break;
    default:
      r = v, g = t, b = p;
      break;
  }
}

uint32_t intSqrt(uint32_t n) {
  // Newton's method, starting from n itself. For n = 10 the estimates are 5, 3, 3, so the result
  // is 3.
  if (n == 0) return 0;
  uint32_t g = n;
  uint32_t prev = 0;
  for (;;) {
    // The sum in 64 bits: for n = 2^32 - 1 a 32-bit sum wraps to 0 and the
    // next step would divide by zero. Every other n gives the same sequence.
    const uint32_t next = uint32_t((uint64_t(n / g) + g) / 2);
    // The unsigned difference is huge whenever next rose above prev, as on the first step from
    // prev 0. Only a fall of 0 or 1 ends the loop.
    if (uint32_t(prev - next) <= 1) return next;
    prev = next;
    g = next;
  }
}

float fastSqrt(float x) {
  // Halves the exponent about that of 1.0. An input of 4.0 gives exactly 2.0, but 2.0 gives 1.5
  // rather than 1.414.
  const int32_t b = std::bit_cast<int32_t>(x);
  const int32_t shifted = int32_t(uint32_t(b) - 0x3F800000u) >> 1;  // 32-bit wrap, arithmetic shift
  return std::bit_cast<float>(uint32_t(shifted) + 0x3F800000u);
}

uint8_t clampToByte(long double v) {
  if (v < 0) return 0;
  if (v > 255) return 255;
  if (!(v <= 255)) return 0;  // NaN
  return uint8_t(v);
}

int32_t truncToInt32(long double v) {
  // Both bounds are open and lie one past each end, so -2147483648.9 truncates to INT32_MIN. NaN
  // and any value beyond the bounds also give INT32_MIN.
  if (!(v > -2147483649.0L && v < 2147483648.0L)) return INT32_MIN;
  return int32_t(v);
}

uint8_t wrapToByte(long double v) {
  if (!(v > -9223372036854775808.0L && v < 9223372036854775808.0L)) return 0;
  // Truncates toward zero, then keeps the low 8 bits: -1.5 gives 255 and 300.7 gives 44. NaN and
  // values outside the int64 range give 0.
  return uint8_t(static_cast<uint64_t>(static_cast<int64_t>(v)));
}

}  // namespace texgen
