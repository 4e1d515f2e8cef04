// The descriptor table: one row per opcode, checked at compile time against
// the operation's parameter list, so that the dispatcher (runOperation) and
// the text export (operationText) read the same conversions.
#include "texgen/operations.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>
#include <utility>

namespace texgen {
namespace {

// Shorthands for ArgSpec rows. The positional fields are kind, slot, slotB, value, name,
// typicalLow and typicalHigh, as convert and typicalRangesGiven read them. L takes a layer number
// from a slot and has no range.
constexpr ArgSpec L(uint8_t slot, const char* name) {
  return {ArgKind::Layer, slot, 0, 0, name};
}
constexpr ArgSpec I(uint8_t slot, const char* name, float low, float high) {
  return {ArgKind::Int, slot, 0, 0, name, low, high};
}
constexpr ArgSpec R(uint8_t slot, const char* name, float low, float high) {
  return {ArgKind::Real, slot, 0, 0, name, low, high};
}
// convert turns this slot into true only when it holds exactly 1.0.
constexpr ArgSpec B(uint8_t slot, const char* name) {
  return {ArgKind::Flag, slot, 0, 0, name};
}
// Passes slot minus slot minus. A right edge of 1 and a left edge of -2 give a width of 3.
constexpr ArgSpec D(uint8_t slot, uint8_t minus, const char* name, float low, float high) {
  return {ArgKind::RealDiff, slot, minus, 0, name, low, high};
}
// Passes value whatever the slots hold. convert still reads slot 0 but ignores it.
constexpr ArgSpec K(float value, const char* name) {
  return {ArgKind::Fixed, 0, 0, value, name};
}

template <class T>
constexpr bool kindFits(ArgKind kind) {
  if constexpr (std::is_same_v<T, int32_t>) {
    return kind == ArgKind::Layer || kind == ArgKind::Int;
  } else if constexpr (std::is_same_v<T, float>) {
    return kind == ArgKind::Real || kind == ArgKind::RealDiff || kind == ArgKind::Fixed;
  } else if constexpr (std::is_same_v<T, bool>) {
    return kind == ArgKind::Flag;
  } else {
    return false;
  }
}

template <class T>
T convert(const ArgSpec& arg, const OpParams& params) {
  const float value = params.slot[arg.slot];
  if constexpr (std::is_same_v<T, int32_t>) {
    // Truncates toward zero: 2.9 gives 2, -2.9 gives -2, and NaN or out-of-range values give
    // INT32_MIN.
    return truncToInt32(value);
  } else if constexpr (std::is_same_v<T, bool>) {
    // Only exactly 1.0 is true, so 0.5 and 2.0 are both false.
    return value == 1.0f;
  } else {
    if (arg.kind == ArgKind::Fixed) return arg.value;
    if (arg.kind == ArgKind::RealDiff) {
      // The exact difference rounded once to single.
      return static_cast<float>(static_cast<long double>(value) - params.slot[arg.slotB]);
    }
    return value;
  }
}

template <class... P, std::size_t... N>
void callWith(void (*fn)(P...), const std::array<ArgSpec, MaxArgs>& args, const OpParams& params,
              std::index_sequence<N...>) {
  // The pack expansion pairs the Nth parameter type with args[N], so the order of a row must
  // follow the order of the parameters.
  fn(convert<P>(args[N], params)...);
}

template <auto Fn>
void invokeWith(const std::array<ArgSpec, MaxArgs>& args, const OpParams& params) {
  // Deduces the parameter types from the pointer type of Fn. Every operation, whatever its
  // signature, can then share the one invoke signature stored in the descriptor.
  [&]<class... P>(void (*fn)(P...)) {
    callWith(fn, args, params, std::index_sequence_for<P...>{});
  }(Fn);
}

// A row whose argument kinds do not match Fn's parameters, or that leaves an
// argument unnamed, does not compile (the throw is reached during constant
// evaluation of the table).
template <auto Fn, class... A>
constexpr OperationDescriptor describe(int32_t opcode, const char* name, bool isGenerator,
                                       A... specs) {
  // argCount is the number of specs given. Entries of args past it are value-initialized and never
  // read.
  OperationDescriptor d{opcode,     name,           isGenerator, static_cast<uint8_t>(sizeof...(A)),
                        {specs...}, &invokeWith<Fn>};
  bool fits = [&]<class... P>(void (*)(P...)) {
    if (sizeof...(P) != sizeof...(A)) return false;
    std::size_t n = 0;
    // The fold runs left to right, so n walks the specs in step with P. A mismatch in count
    // returns before any spec is read.
    return (kindFits<P>(d.args[n++].kind) && ...);
  }(Fn);
  for (std::size_t n = 0; n < d.argCount; ++n) {
    // Catches a slot or slotB past the end of OpParams::slot at compile time instead of when the
    // operation runs.
    if (d.args[n].slot >= SlotCount || d.args[n].slotB >= SlotCount) fits = false;
  }
  if (!fits) throw std::logic_error("descriptor does not match the operation");
  return d;
}

// The two kinds of row: a generator makes its target from its parameters
// alone; a transform reads layers (combine, colour, filter and distortion
// operations).
template <auto Fn, class... A>
constexpr OperationDescriptor generator(int32_t opcode, const char* name, A... specs) {
  return describe<Fn>(opcode, name, true, specs...);
}

template <auto Fn, class... A>
constexpr OperationDescriptor transform(int32_t opcode, const char* name, A... specs) {
  return describe<Fn>(opcode, name, false, specs...);
}

// [SECTION] The table, in opcode order.
constexpr auto Descriptors = std::to_array<OperationDescriptor>({
    generator<subPlasma>(0, "subPlasma", L(0, "target"), I(1, "step", 1, 128),
                         I(2, "seed", 0, 1000), I(3, "amplitude", 1, 256), B(4, "coloured")),
    generator<sinePlasma>(1, "sinePlasma", L(0, "target"), R(1, "xFrequency", 0, 0.2f),
                          R(2, "yFrequency", 0, 0.2f), R(3, "amplitude", 0, 256)),
    generator<perlinNoise>(2, "perlinNoise", L(0, "target"), I(1, "step", 1, 256),
                           I(2, "seed", 0, 1000), I(3, "amplitude", 1, 256),
                           I(4, "persistence", 0, 256), I(5, "octaves", 1, 8), B(6, "coloured")),
    generator<particle>(3, "particle", L(0, "target"), R(1, "falloff", 0, 8)),
    generator<colorLayer>(4, "colorLayer", L(0, "target"), I(1, "red", 0, 255),
                          I(2, "green", 0, 255), I(3, "blue", 0, 255)),
    generator<checkerBoardLayer>(
        5, "checkerBoardLayer", L(0, "target"), I(1, "cellWidth", 1, 256),
        I(2, "cellHeight", 1, 256), I(3, "red1", 0, 255), I(4, "green1", 0, 255),
        I(5, "blue1", 0, 255), I(6, "red2", 0, 255), I(7, "green2", 0, 255), I(8, "blue2", 0, 255)),
    generator<blobsLayer>(6, "blobsLayer", L(0, "target"), I(1, "seed", 0, 1000),
                          I(2, "count", 0, 16), B(3, "coloured")),
    // Slots 3 and 4 hold the right and bottom edges; the operation gets extents.
    generator<mandelBrot>(7, "mandelBrot", L(0, "target"), R(1, "left", -2.5f, 1),
                          D(3, 1, "width", 0, 4), R(2, "top", -2, 2), D(4, 2, "height", 0, 4),
                          K(16.0f, "bailout")),
    generator<cellMachine>(8, "cellMachine", L(0, "target"), I(1, "seed", 0, 1000),
                           I(2, "rule", 0, 255)),

    transform<addLayers>(10, "addLayers", L(0, "sourceA"), L(1, "sourceB"), L(2, "target"),
                         R(3, "weightA", 0, 2), R(4, "weightB", 0, 2)),
    transform<mulLayers>(11, "mulLayers", L(0, "sourceA"), L(1, "sourceB"), L(2, "target"),
                         R(3, "weightA", 0, 2), R(4, "weightB", 0, 2)),
    transform<randCombineLayers>(12, "randCombineLayers", L(0, "sourceA"), L(1, "sourceB"),
                                 L(2, "target"), R(3, "weightA", 0, 2), R(4, "weightB", 0, 2)),
    transform<minCombineLayers>(13, "minCombineLayers", L(0, "sourceA"), L(1, "sourceB"),
                                L(2, "target"), R(3, "weightA", 0, 2), R(4, "weightB", 0, 2)),
    transform<maxCombineLayers>(14, "maxCombineLayers", L(0, "sourceA"), L(1, "sourceB"),
                                L(2, "target"), R(3, "weightA", 0, 2), R(4, "weightB", 0, 2)),
    transform<xorLayers>(15, "xorLayers", L(0, "sourceA"), L(1, "sourceB"), L(2, "target"),
                         R(3, "weightA", 0, 2), R(4, "weightB", 0, 2)),
    transform<orLayers>(16, "orLayers", L(0, "sourceA"), L(1, "sourceB"), L(2, "target"),
                        R(3, "weightA", 0, 2), R(4, "weightB", 0, 2)),
    transform<andLayers>(17, "andLayers", L(0, "sourceA"), L(1, "sourceB"), L(2, "target"),
                         R(3, "weightA", 0, 2), R(4, "weightB", 0, 2)),

    transform<scaleLayerRGB>(20, "scaleLayerRGB", L(0, "source"), L(1, "target"),
                             R(2, "redFactor", 0, 4), R(3, "greenFactor", 0, 4),
                             R(4, "blueFactor", 0, 4)),
    transform<scaleLayerHSV>(21, "scaleLayerHSV", L(0, "source"), L(1, "target"),
                             R(2, "hueFactor", 0, 4), R(3, "saturationFactor", 0, 4),
                             R(4, "valueFactor", 0, 4)),
    transform<adjustLayerRGB>(22, "adjustLayerRGB", L(0, "source"), L(1, "target"),
                              I(2, "redOffset", -255, 255), I(3, "greenOffset", -255, 255),
                              I(4, "blueOffset", -255, 255)),
    transform<adjustLayerHSV>(23, "adjustLayerHSV", L(0, "source"), L(1, "target"),
                              R(2, "hueOffset", -180, 180), R(3, "saturationOffset", -1, 1),
                              R(4, "valueOffset", -255, 255)),
    transform<sineLayerRGB>(24, "sineLayerRGB", L(0, "source"), L(1, "target"),
                            R(2, "redFrequency", 0, 0.1f), R(3, "greenFrequency", 0, 0.1f),
                            R(4, "blueFrequency", 0, 0.1f)),
    transform<equalizeRGB>(25, "equalizeRGB", L(0, "source"), L(1, "target")),
    transform<stretchRGB>(26, "stretchRGB", L(0, "source"), L(1, "target")),

    transform<invertLayer>(30, "invertLayer", L(0, "source"), L(1, "target")),
    transform<embossLayer>(31, "embossLayer", L(0, "source"), L(1, "target")),
    transform<woodLayer>(32, "woodLayer", L(0, "source"), L(1, "target"), I(2, "bits", 0, 8)),
    transform<blurLayer>(33, "blurLayer", L(0, "source"), L(1, "target")),
    transform<sharpenLayer>(34, "sharpenLayer", L(0, "source"), L(1, "target")),
    transform<edgeHLayer>(35, "edgeHLayer", L(0, "source"), L(1, "target")),
    transform<edgeVLayer>(36, "edgeVLayer", L(0, "source"), L(1, "target")),
    transform<motionBlur>(37, "motionBlur", L(0, "source"), L(1, "target"), I(2, "radius", 0, 64)),
    transform<makeTilable>(38, "makeTilable", L(0, "source"), L(1, "target"),
                           I(2, "margin", 0, 128)),
    transform<medianLayer>(39, "medianLayer", L(0, "source"), L(1, "target")),

    transform<sineDistort>(40, "sineDistort", L(0, "source"), L(1, "target"),
                           R(2, "rowFrequency", 0, 0.2f), R(3, "rowAmplitude", 0, 64),
                           R(4, "columnFrequency", 0, 0.2f), R(5, "columnAmplitude", 0, 64)),
    transform<twirlLayer>(41, "twirlLayer", L(0, "source"), L(1, "target"), R(2, "strength", -8, 8),
                          R(3, "radiusScale", 0, 2)),
    transform<mapDistort>(42, "mapDistort", L(0, "source"), L(1, "map"), L(2, "target"),
                          R(3, "xScale", -1, 1), R(4, "yScale", -1, 1)),
    transform<tileLayer>(43, "tileLayer", L(0, "source"), L(1, "target")),
    transform<noiseDistort>(44, "noiseDistort", L(0, "source"), L(1, "target"),
                            I(2, "seed", 0, 1000), I(3, "bits", 0, 16)),
    transform<moveDistort>(45, "moveDistort", L(0, "source"), L(1, "target"),
                           I(2, "xOffset", -256, 256), I(3, "yOffset", -256, 256)),
    transform<kaleidLayer>(46, "kaleidLayer", L(0, "source"), L(1, "target"),
                           I(2, "quadrant", 1, 4)),
    transform<tunnelDistort>(47, "tunnelDistort", L(0, "source"), L(1, "target"),
                             R(2, "depth", 0, 64)),
    transform<sculptureLayer>(48, "sculptureLayer", L(0, "source"), L(1, "target")),
    transform<logPolLayer>(49, "logPolLayer", L(0, "source"), L(1, "target")),
    transform<erodeLayer>(50, "erodeLayer", L(0, "source"), L(1, "target")),
    transform<dilateLayer>(51, "dilateLayer", L(0, "source"), L(1, "target")),
});

// Ascending order also proves each opcode appears once, so OpcodeIndex never writes one entry
// twice.
constexpr bool strictlyAscending() {
  for (std::size_t n = 1; n < Descriptors.size(); ++n) {
    if (Descriptors[n - 1].opcode >= Descriptors[n].opcode) return false;
  }
  return true;
}
static_assert(strictlyAscending(), "opcodes must be unique and in order");

// Flags, layers and fixed values need no range. A NaN bound fails the check because the comparison
// is negated.
constexpr bool typicalRangesGiven() {
  for (const auto& d : Descriptors) {
    for (std::size_t n = 0; n < d.argCount; ++n) {
      const ArgSpec& arg = d.args[n];
      const bool numeric =
          arg.kind == ArgKind::Int || arg.kind == ArgKind::Real || arg.kind == ArgKind::RealDiff;
      if (numeric && !(arg.typicalLow < arg.typicalHigh)) return false;
    }
  }
  return true;
}
static_assert(typicalRangesGiven(), "every number argument needs a typical range, low < high");

// The generators open the table: every opcode below the first other
// operation belongs to a generator or to none.
constexpr int32_t FirstNonGenerator = [] {
  // In this table the result is 10, for addLayers. It is 0 only if every row is a generator.
  for (const auto& d : Descriptors) {
    if (!d.isGenerator) return d.opcode;
  }
  return int32_t{0};
}();
constexpr bool generatorsComeFirst() {
  for (const auto& d : Descriptors) {
    // Every generator lies below FirstNonGenerator and every transform at or above it.
    // clearsProgram relies on this split for opcodes that have no row.
    if (d.isGenerator != (d.opcode < FirstNonGenerator)) return false;
  }
  return true;
}
static_assert(generatorsComeFirst(), "generators must have the lowest opcodes");

// Opcodes run 0..51; a direct index keeps lookup O(1) for the dispatcher.
constexpr int32_t OpcodeLimit = 52;
constexpr auto OpcodeIndex = [] {
  // Gaps in the opcodes, such as 9, 18 and 27 to 29, keep the value -1. An int8_t holds row
  // numbers up to 127.
  std::array<int8_t, OpcodeLimit> index{};
  index.fill(-1);
  for (std::size_t n = 0; n < Descriptors.size(); ++n) {
    index[Descriptors[n].opcode] = static_cast<int8_t>(n);
  }
  return index;
}();

// Real numbers: general notation, at most 15 significant digits, "." always
// (to_chars ignores the locale), exponent form only outside 1e-5..1e15.
void appendReal(std::string& out, long double value) {
  // 64 characters hold the longest general form at 15 digits, sign and exponent included.
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
  // The single is widened before formatting, so a single 0.1 appears as 0.100000001490116, its
  // exact value to 15 digits.
  out.append(buffer, result.ptr);
}

void appendInt(std::string& out, int32_t value) {
  // 16 characters hold the longest int32 text, which is -2147483648 at 11 characters.
  char buffer[16];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

}  // namespace

std::span<const OperationDescriptor> operationDescriptors() {
  // A view of the static table, which stays valid for the whole run.
  return Descriptors;
}

const OperationDescriptor* findOperation(int32_t opcode) {
  // Rejects negative, too large and gap opcodes before indexing.
  if (opcode < 0 || opcode >= OpcodeLimit || OpcodeIndex[opcode] < 0) return nullptr;
  return &Descriptors[OpcodeIndex[opcode]];
}

bool clearsProgram(int32_t opcode) {
  const OperationDescriptor* d = findOperation(opcode);
  // A known opcode answers from its row. An unknown one counts as clearing when it lies below
  // FirstNonGenerator, so 9 and -5 do and 60 does not.
  return d != nullptr ? d->isGenerator : opcode < FirstNonGenerator;
}

const OperationDescriptor* findOperation(std::string_view name) {
  // A linear search with an exact, case-sensitive comparison, where the first matching row wins.
  for (const auto& d : Descriptors) {
    if (name == d.name) return &d;
  }
  return nullptr;
}

std::string operationText(int32_t opcode, const OpParams& params) {
  const OperationDescriptor* d = findOperation(opcode);
  // An unknown opcode gives a single space, not an empty string.
  if (d == nullptr) return " ";
  // Arguments appear in row order, not slot order. mandelBrot lists slot 1, then slot 3 minus slot
  // 1, then slot 2, so colorLayer with slots 0, 255, 0, 0 gives colorLayer(0,255,0,0);
  std::string text = d->name;
  text += '(';
  for (std::size_t n = 0; n < d->argCount; ++n) {
    if (n > 0) text += ',';
    const ArgSpec& arg = d->args[n];
    // Fixed rows read slot 0 here as well and then ignore it.
    const float value = params.slot[arg.slot];
    switch (arg.kind) {
      case ArgKind::Layer:
      case ArgKind::Int:
        // Uses the same truncation as the dispatcher, so a slot of 3.7 prints as 3.
        appendInt(text, truncToInt32(value));
        break;
      case ArgKind::Real:
        appendReal(text, value);
        break;
      case ArgKind::Flag:
        // Matches convert, so only exactly 1.0 prints true.
        text += value == 1.0f ? "true" : "false";
        break;
      case ArgKind::RealDiff:
        // The text shows the extent at extended precision, not the single
        // that the dispatcher passes.
        appendReal(text, static_cast<long double>(value) - params.slot[arg.slotB]);
        break;
      case ArgKind::Fixed:
        // The fixed value alone is printed, so mandelBrot's bailout always shows as 16.
        appendReal(text, arg.value);
        break;
    }
  }
  text += ");";
  return text;
}

}  // namespace texgen
