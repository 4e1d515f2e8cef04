// Texture generator core: six RGB layers, the program store, the dispatcher and
// the numeric helpers every operation shares. Where each part lives:
//   layer_store.cpp      layers and their working copy
//   program_store.cpp    programs, their editing and the dispatcher
//   program_file.cpp     the program file and renderTextureFile
//   random.cpp           RandomState and nextRandom
//   numeric_helpers.cpp  interpolation, HSV, square roots, byte stores
// The operations themselves are declared in operations.h.
//
// Use: initLayers(w, h) -> addOperation / runOperation / ... -> freeLayers().
// renderTextureFile() runs that whole cycle for a stored program file.
//
// Ownership: the layer buffers belong to this module between initLayers and
// freeLayers; operations reach them through layerData() / pixelAt(). The
// program store and RandomState are plain globals that live for the process.
// Everything is single-threaded global state: calls must not overlap.
// (Inside one call mandelBrot shares its rows with a second thread of its
// own; the call returns when both are done.)
//
// Precision (what makes the textures bit-exact):
//   - slots of OpParams are IEEE single;
//   - "real" arguments reach operations as float (rounded to single);
//   - intermediate arithmetic between the rounding points an operation names
//     is long double (x87 80-bit, 64-bit mantissa);
//   - Trunc is conversion toward zero, Round is std::nearbyint (ties to even).
//
// Safety limits (a stored file or a caller may hold anything):
//   - layer sizes must be powers of two from 2 to MaxLayerSize, else refused;
//   - the dispatcher ignores an operation whose layer arguments are outside
//     0..5 and ignores everything while no layers are allocated;
//   - counts are clamped to 0..MaxOperations wherever a program is run or
//     appended to; program numbers outside 0..4 and entry indexes outside
//     0..99 make the editing calls do nothing.
#pragma once

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>

namespace texgen {

// [SECTION] Geometry and layers

constexpr int TextureLayerCount = 6;
constexpr int OutputLayer = 4;   // what renderTextureFile turns into pixels
constexpr int ScratchLayer = 5;  // working copy of filters / distortions / perlinNoise
// Largest side accepted by initLayers: keeps every byte offset
// (y * LayerWidth + x) * 3 inside int32 for operations that index with int.
constexpr int MaxLayerSize = 8192;

extern int32_t LayerWidth;
extern int32_t LayerHeight;
extern int32_t LayerMaskX;  // LayerWidth - 1; coordinates wrap by AND with it
extern int32_t LayerMaskY;  // LayerHeight - 1

struct Rgb {
  uint8_t r, g, b;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// True when n names one of the six layers.
constexpr bool isLayerNumber(int32_t n) {
  return n >= 0 && n < TextureLayerCount;
}

// True for a side initLayers accepts: a power of two from 2 to MaxLayerSize.
bool validLayerSide(int32_t n);

// True between a successful initLayers and freeLayers.
bool layersAllocated();

// Start of layer n (LayerWidth * LayerHeight pixels of 3 bytes R, G, B, row 0
// first), or nullptr when n is not a layer number or no layers are allocated.
uint8_t* layerData(int32_t n);

// Bytes in one layer.
inline std::size_t layerBytes() {
  return static_cast<std::size_t>(LayerWidth) * static_cast<std::size_t>(LayerHeight) * 3;
}

// Pixel (x, y) of layer n with both coordinates wrapped by the masks, so -1
// is the last column / row. The layer must be valid (checked by the caller).
inline uint8_t* pixelAt(int32_t n, int32_t x, int32_t y) {
  const std::size_t index =
      static_cast<std::size_t>(y & LayerMaskY) * LayerWidth + (x & LayerMaskX);
  return layerData(n) + index * 3;
}

// Allocates six zero-filled layers of width x height and empties the five
// programs. Refuses (returns false, nothing allocated) unless both sides are
// powers of two in 2..MaxLayerSize. A second call replaces the earlier layers.
bool initLayers(int32_t width, int32_t height);
void freeLayers();

// [SECTION] Programs

constexpr int ProgramCount = 5;
constexpr int MaxOperations = 100;
constexpr int SlotCount = 10;

// The ends of the whole numbers a slot gives back to an operation as int32:
// all of them from -16777216 to 16777216, beyond that only those a single
// holds, up to the largest single below 2^31 (singles lie 128 apart there).
constexpr int32_t LowestSlotWhole = INT32_MIN;
constexpr int32_t HighestSlotWhole = 2147483520;  // 2^31 - 128
static_assert(int64_t{HighestSlotWhole} + 128 == int64_t{1} << 31);

// Ten single-precision parameter slots of one program entry (40 bytes in the file).
struct OpParams {
  std::array<float, SlotCount> slot{};
};

// The operation list of one layer. count is kept as read from a file (it may
// be anything there); every user clamps it to 0..MaxOperations.
struct LayerProgram {
  int32_t count = 0;
  std::array<int32_t, MaxOperations> opcodes{};
  std::array<OpParams, MaxOperations> params{};
};

using ProgramSet = std::array<LayerProgram, ProgramCount>;
extern ProgramSet ProgramStore;

// count clamped to 0..MaxOperations: the number of entries that run.
int32_t runnableCount(const LayerProgram& program);

// Editing. program must be 0..4, index 0..99, otherwise the call does nothing.
// addOperation with index >= 0 overwrites that entry and runs nothing; with a
// negative index it appends (an opcode for which clearsProgram holds, a
// generator among them, first empties the list)
// and runs the new entry when run is set. Appending to a full list does nothing.
void addOperation(int32_t program, bool run, int32_t opcode, const OpParams& params, int32_t index);
void removeLastOperation(int32_t program, bool rerun);
void replaceOperation(int32_t program, int32_t index, int32_t opcode, const OpParams& params);

// Converts the slots as the opcode's descriptor says and calls the operation.
// Opcodes without a descriptor, layer arguments outside 0..5 and calls
// without allocated layers do nothing.
void runOperation(int32_t opcode, const OpParams& params);

// The one loop that runs the store: entries 0..count-1 (count clamped) of
// programs 0..4 in order, each through runOperation. beforeEntry(program,
// entry) is asked before each entry runs and ends the run by returning
// false: how a caller shows progress or stops partway.
template <class BeforeEntry>
void runProgramStore(BeforeEntry&& beforeEntry) {
  for (int32_t p = 0; p < ProgramCount; ++p) {
    const LayerProgram& program = ProgramStore[p];
    const int32_t count = runnableCount(program);
    for (int32_t n = 0; n < count; ++n) {
      if (!beforeEntry(p, n)) return;
      runOperation(program.opcodes[n], program.params[n]);
    }
  }
}

// Every entry of the store.
inline void runProgramStore() {
  runProgramStore([](int32_t, int32_t) { return true; });
}

// [SECTION] Program file: the store's image, 22020 bytes, little-endian,
// independent of the host's struct layout.
//   record i at 4404 * i: count i32 | 100 x opcode i32 | 100 x 10 x float32

constexpr std::size_t ProgramRecordBytes = 4 + 4 * MaxOperations + 4 * SlotCount * MaxOperations;
constexpr std::size_t ProgramFileBytes = ProgramRecordBytes * ProgramCount;
static_assert(ProgramRecordBytes == 4404 && ProgramFileBytes == 22020);

void encodeProgramFile(const ProgramSet& programs, std::span<uint8_t, ProgramFileBytes> out);
void decodeProgramFile(std::span<const uint8_t, ProgramFileBytes> in, ProgramSet& programs);

enum class FileResult { Ok, CannotOpen, ShortFile, CannotWrite, BadSize };
const char* fileResultText(FileResult result);

// What in programs read from a file no editor of programs writes, or "" when
// nothing: a count outside 0..MaxOperations, which says the bytes are not a
// program file at all ("not a texture program file: ..."), or an entry
// within the count whose opcode has no operation ("program P, entry N:
// opcode X is not an operation"). Such programs still run as the limits at
// the top of this file say; this is for a caller that shows or edits them.
std::string programFileFault(const ProgramSet& programs);

// Reads the first 22020 bytes of path into programs; extra bytes are ignored.
FileResult readProgramFile(const std::string& path, ProgramSet& programs);
FileResult writeProgramFile(const std::string& path, const ProgramSet& programs);

// Renders a program file: layer 4 as words R << 16 | G << 8 | B. When allocate
// is set the block is allocated with new uint32_t[width * height] and the
// caller owns it (delete[]); otherwise pixels must address such a block.
// The file is read before anything is allocated: on failure no pixel is
// written, nothing is allocated and ProgramStore is unchanged. The layers are
// released in every case.
FileResult renderTextureFile(uint32_t*& pixels, const std::string& fileName, int32_t width,
                             int32_t height, bool allocate);

// [SECTION] Random numbers: the generator's own, independent of RandomInt.

// Multiplicative only: state *= 22695477 (mod 2^32). A state of 0 stays 0.
extern uint32_t RandomState;
// Returns RandomState >> 16 after one step: 0..65535.
int32_t nextRandom();

// [SECTION] Numeric helpers

// pi rounded to single precision: the pi of every angle formula of the
// operations.
constexpr float SinglePi = 3.14159274f;

// Blend of the corners (x, y), (x+1, y), (x, y+1), (x+1, y+1).
// wx = (1 - cos(fx * pi)) * 0.5 with pi the single 3.14159274, cos at
// extended precision, wx rounded to single; same for wy. ux = 1 - wx, uy =
// 1 - wy and the four weights are each rounded to single. Each channel is the
// weighted sum at extended precision, truncated to a byte.
Rgb cosineInterpolate(Rgb c00, Rgb c10, Rgb c01, Rgb c11, float fx, float fy);
// The two halves of cosineInterpolate, for callers that reuse one weight
// along a row or column: cosineWeight(f) is wx (or wy) above, cosineBlend
// takes wx, wy and does the rest. cosineInterpolate(.., fx, fy) ==
// cosineBlend(.., cosineWeight(fx), cosineWeight(fy)).
float cosineWeight(float f);
Rgb cosineBlend(Rgb c00, Rgb c10, Rgb c01, Rgb c11, float wx, float wy);

// 1 - w rounded to single. One operation on singles rounds the same from
// double as from extended precision (both carry more than 2 x 24 + 2 bits),
// so the cheaper one serves.
inline float complementWeight(float w) {
  return float(1.0 - double(w));
}

// The four products of cosineBlend, each rounded to single: w00 = ux uy,
// w10 = wx uy, w01 = ux wy, w11 = wx wy with ux = complementWeight(wx).
struct CornerWeights {
  float w00, w10, w01, w11;
};
inline CornerWeights cornerWeights(float wx, float ux, float wy, float uy) {
  return {ux * uy, wx * uy, ux * wy, wx * wy};
}
// One channel of the blend from its extended sum: Trunc of it as a byte,
// given high >= 1, the one integer that lies within 2^-40 of it; high < 0
// when no such integer is known (weights outside 0..1).
uint8_t blendChannelExtended(uint8_t a, uint8_t b, uint8_t c, uint8_t d, const CornerWeights& w,
                             int32_t high);

// The weighted sum of each channel truncated to a byte, as cosineBlend does
// it; callers that keep wx, ux, wy, uy per column and row skip recomputing
// them. Always inline: plasma cells and samplers call it for every pixel,
// and a call of its own passes the four colours through memory (so
// WebAssembly does it), which costs more than the blend.
[[gnu::always_inline]] inline Rgb blendCorners(Rgb c00, Rgb c10, Rgb c01, Rgb c11,
                                               const CornerWeights& w) {
  // With weights in 0..1 each byte x weight is exact in double (8 x 24 bits)
  // and the three sums, taken in the same order, are off by less than 2^-40
  // in all (they stay below 1024). The byte is Trunc of the sum, so the
  // double answers unless an integer lies that close (grid lines and equal
  // corners put many sums right on one); then the extended sum says on
  // which side of it it lies.
  const bool unitWeights = w.w00 >= 0 && w.w00 <= 1 && w.w10 >= 0 && w.w10 <= 1 && w.w01 >= 0 &&
                           w.w01 <= 1 && w.w11 >= 0 && w.w11 <= 1;
  auto channel = [&](uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    if (!unitWeights) return blendChannelExtended(a, b, c, d, w, -1);
    const double sum =
        double(a) * w.w00 + double(b) * w.w10 + double(c) * w.w01 + double(d) * w.w11;
    const int32_t low = int32_t(sum - 0x1p-40);
    const int32_t high = int32_t(sum + 0x1p-40);
    return low == high ? uint8_t(low) : blendChannelExtended(a, b, c, d, w, high);
  };
  return {channel(c00.r, c10.r, c01.r, c11.r), channel(c00.g, c10.g, c01.g, c11.g),
          channel(c00.b, c10.b, c01.b, c11.b)};
}

// Cosine-interpolated sample at (x, y), wrapping at the edges. The integer
// cell is Trunc(x), Trunc(y); fx = x - Trunc(x) and fy likewise, rounded to
// single. The layer must be valid.
Rgb sampleLayer(int32_t layer, float x, float y);

// Inputs 0..255. h in degrees [0, 360) or -1 when s = 0; s in 0..1; v 0..255.
// Every stored result is single.
void rgbToHsv(float r, float g, float b, float& h, float& s, float& v);
// h in degrees (any value, wrapped); s 0..1; v 0..255. Results single.
void hsvToRgb(float h, float s, float v, float& r, float& g, float& b);

// Newton iteration from g = n, stopping when the unsigned step prev - g' is
// at most 1: floor(sqrt(n)) or one more (intSqrt(63) = 8). Exactly this
// iteration; operations depend on its result.
uint32_t intSqrt(uint32_t n);

// Bit-halving approximation ((bits - 0x3F800000) >> 1 arithmetic) +
// 0x3F800000: exact at powers of four, 1.5 for 2, about 8.1e-20 for 0.
float fastSqrt(float x);

// True where long double is the x87 80-bit format, whose arithmetic is
// hardware: there the extended formula itself costs less than a double
// shortcut with its checks. Elsewhere (WebAssembly's 113-bit long double)
// it is done in software and the shortcuts stand in for it.
constexpr bool ExtendedIsHardware = std::numeric_limits<long double>::digits == 64;

// exact() in a call of its own, for the extended formula behind a double
// shortcut. Inline, a short formula may be hoisted out of the branch that
// guards it and evaluated for every value: free where extended arithmetic
// is hardware, costly where it is done in software.
template <class Exact>
[[gnu::noinline]] auto extendedFallback(Exact exact) {
  return exact();
}

// A value that must be rounded to single from an extended-precision formula,
// given as a double approximation d with an error bound: when every value
// within bound of d rounds to the same single, that single is the answer
// (rounding is monotonic); otherwise exact() evaluates the formula itself.
template <class Exact>
float singleWhereSure(double d, double bound, Exact exact) {
  const float low = float(d - bound);
  return low == float(d + bound) ? low : extendedFallback(exact);
}

// The single of an extended formula whose double evaluation d is off by at
// most 2^-51 relatively (two or three roundings of 2^-53, and the extended
// ones far below that): the double answers where the whole interval rounds
// to one single.
template <class Exact>
float singleNear(double d, Exact exact) {
  return singleWhereSure(d, (d < 0 ? -d : d) * 0x1p-50, exact);
}

// a + b, a x b and a / b of two singles at extended precision, rounded to
// single.
// The product is exact in double (24 x 24 bits) as in extended precision.
// The sum is one operation on singles, which rounds the same from double as
// from extended precision (both carry more than 2 x 24 + 2 bits) as it does
// from the exact sum.
inline float singleSum(float a, float b) {
  return float(double(a) + double(b));
}
inline float singleProduct(float a, float b) {
  return float(double(a) * double(b));
}
// a / b of two singles at extended precision, rounded to single: one
// operation on singles, as above.
inline float singleQuotient(float a, float b) {
  return float(double(a) / double(b));
}

// True when d lies exactly halfway between two neighbouring singles (the
// 29 bits a single drops from a double are 1 and 28 zeros), and for every d
// in the singles' subnormal range, where that test does not hold.
inline bool onSingleTie(double d) {
  const uint64_t bits = std::bit_cast<uint64_t>(d);
  const uint64_t magnitude = bits & 0x7FFFFFFFFFFFFFFFu;
  constexpr uint64_t SmallestNormalSingle = uint64_t(1023 - 126) << 52;
  return ((bits & 0x1FFFFFFFu) == 0x10000000u) |
         ((magnitude != 0) & (magnitude < SmallestNormalSingle));
}

// sum + a x b at extended precision, rounded to single. a x b is exact in
// double (24 x 24 bits), so the double sum is the exact value rounded once.
// Every point halfway between two singles is a double, and rounding is
// monotonic: the single of the double sum is the single of the exact value
// unless the double sum lands on such a point. The extended sum rounds the
// exact value more finely; where it lands on a halfway point the double
// does too (the double's neighbours of that point lie farther from the
// exact value than the extended ones). Off a halfway point, then, double and
// extended give the single of the exact value; on one, the extended sum
// decides.
inline float singleSumOfProduct(float sum, float a, float b) {
  const double d = double(sum) + double(a) * b;
  if (!onSingleTie(d)) return float(d);
  return extendedFallback([=] { return float(sum + static_cast<long double>(a) * b); });
}

// a x c + b with c extended, at extended precision, rounded to single;
// cNear is c rounded to double. The double evaluation is off by at most
// three roundings of 2^-53 of |a c| + |b| (cNear's own, the product's and the
// sum's; the extended ones add far less), which covers the cancellation of
// a c against b.
inline float singleOfExtendedTerm(float a, long double c, double cNear, float b) {
  const double product = double(a) * cNear;
  const double magnitude = std::fabs(product) + std::fabs(double(b));
  return singleWhereSure(product + b, magnitude * 0x1p-50, [a, c, b] { return float(a * c + b); });
}

// s = x + y in double; false when that sum was rounded (the error term of
// the classic two-sum is not zero). Where a chain of such sums is exact,
// the extended chain gives the same values, so a result rounded from it is
// the same from double: the fast path where extended arithmetic is slow
// (done in software on some targets).
inline bool addedExactly(double x, double y, double& s) {
  s = x + y;
  const double yPart = s - x;
  return (x - (s - yPart)) + (y - yPart) == 0;
}

// Below 0 -> 0, above 255 -> 255, else Trunc. NaN gives 0.
uint8_t clampToByte(long double v);
// The same for a single, without the extended conversion.
inline uint8_t clampToByte(float v) {
  if (v < 0) return 0;
  if (v > 255) return 255;
  if (!(v <= 255)) return 0;  // NaN
  return uint8_t(v);
}

// Trunc to int32 as the dispatcher and the unclamped byte stores need it:
// a value outside the int32 range or NaN gives INT32_MIN (no undefined
// behaviour on any input).
int32_t truncToInt32(long double v);
// The same for a single. The lowest single above -2^31 - 1 is -2^31.
inline int32_t truncToInt32(float v) {
  if (!(v >= -2147483648.0f && v < 2147483648.0f)) return INT32_MIN;
  return int32_t(v);
}

// Unclamped store: the low 8 bits of Trunc(v) (300 -> 44, -10 -> 246).
// Values outside the int64 range or NaN give 0.
uint8_t wrapToByte(long double v);
// The same for a single, without the extended conversion.
inline uint8_t wrapToByte(float v) {
  if (!(v > -9223372036854775808.0f && v < 9223372036854775808.0f)) return 0;
  return uint8_t(uint64_t(int64_t(v)));
}

// wrapToByte((c + r) x a) at extended precision, c extended and cNear its
// double. The double evaluation is off by at most three roundings of 2^-53
// of (|c| + |r|) |a| (cNear's own, the sum's and the product's; the extended
// ones add far less): where no integer lies within that bound the Trunc of
// the double is that of the extended value.
inline uint8_t wrappedByteOfScaledSum(long double c, double cNear, float r, float a) {
  const double d = (cNear + r) * a;
  const double bound =
      ((cNear < 0 ? -cNear : cNear) + (r < 0 ? -r : r)) * (a < 0 ? -a : a) * 0x1p-50;
  const double low = d - bound, high = d + bound;
  if (low > -0x1p62 && high < 0x1p62 && int64_t(low) == int64_t(high))
    return uint8_t(uint64_t(int64_t(low)));
  return extendedFallback([c, r, a] { return wrapToByte((c + r) * a); });
}

}  // namespace texgen
