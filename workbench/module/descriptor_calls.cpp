// The descriptor table as JSON, so that the page builds its palette and its
// parameter editors from the same rows the dispatcher runs; each operation
// with the palette group it is shown in. And the limits of programs, layers
// and HWL files as JSON, so that the pages check and say them as the
// libraries hold them.
#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "hwl/hwl_format.h"
#include "texgen/operations.h"
#include "texgen/texgen.h"

using namespace texgen;

namespace {

const char* kindName(ArgKind kind) {
  switch (kind) {
    case ArgKind::Layer:
      return "layer";
    case ArgKind::Int:
      return "int";
    case ArgKind::Real:
      return "real";
    case ArgKind::Flag:
      return "flag";
    case ArgKind::RealDiff:
      return "extent";
    case ArgKind::Fixed:
      return "fixed";
  }
  return "";
}

// Shortest decimal text that reads back as the single (JSON has no float).
std::string number(float value) {
  char text[32];
  for (int digits = 1;; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, double(value));
    if (digits >= 9 || std::strtof(text, nullptr) == value) return text;
  }
}

std::string argumentJson(const ArgSpec& arg) {
  return std::string("{\"name\":\"") + arg.name + "\",\"kind\":\"" + kindName(arg.kind) +
         "\",\"slot\":" + std::to_string(arg.slot) + ",\"slotB\":" + std::to_string(arg.slotB) +
         ",\"value\":" + number(arg.value) + ",\"low\":" + number(arg.typicalLow) +
         ",\"high\":" + number(arg.typicalHigh) + "}";
}

// The palette's groups: the generators, then the others by opcode as the
// operations' sources group them.
struct PaletteGroup {
  const char* name;
  std::initializer_list<int32_t> opcodes;
};
const PaletteGroup kGroups[] = {
    {"Combine", {10, 11, 12, 13, 14, 15, 16, 17}},
    {"Colour", {20, 21, 22, 23, 24, 25, 26, 30, 32}},
    {"Filters", {31, 33, 34, 35, 36, 37, 38, 39, 48, 50, 51}},
    {"Distortions", {40, 41, 42, 43, 44, 45, 46, 47, 49}},
};
constexpr const char* kGeneratorGroup = "Generators";

// The group of d, or "" for an operation no group names.
const char* groupOf(const OperationDescriptor& d) {
  if (d.isGenerator) return kGeneratorGroup;
  for (const PaletteGroup& group : kGroups) {
    if (std::find(group.opcodes.begin(), group.opcodes.end(), d.opcode) != group.opcodes.end())
      return group.name;
  }
  return "";
}

std::string layerSizesJson() {
  std::string json = "[";
  for (int size = 2; size <= MaxLayerSize; size *= 2) {
    if (json.size() > 1) json += ',';
    json += std::to_string(size);
  }
  return json + "]";
}

}  // namespace

// {programCount, maxOperations, slotCount, layerCount, outputLayer,
//  programFileBytes, wholeLow, wholeHigh, layerSizes,
//  hwlMaxLevels, hwlMaxValueBits, groups}.
extern "C" EMSCRIPTEN_KEEPALIVE const char* wbLimits() {
  static std::string json;
  if (!json.empty()) return json.c_str();
  const auto field = [](const char* name, int64_t value) {
    return std::string("\"") + name + "\":" + std::to_string(value) + ",";
  };
  std::string groups = std::string("[\"") + kGeneratorGroup + "\"";
  for (const PaletteGroup& group : kGroups) groups += std::string(",\"") + group.name + "\"";
  json = "{" + field("programCount", ProgramCount) + field("maxOperations", MaxOperations) +
         field("slotCount", SlotCount) + field("layerCount", TextureLayerCount) +
         field("outputLayer", OutputLayer) + field("programFileBytes", ProgramFileBytes) +
         field("wholeLow", LowestSlotWhole) + field("wholeHigh", HighestSlotWhole) +
         field("hwlMaxLevels", kHwlMaxLevels) + field("hwlMaxValueBits", kHwlMaxValueBits) +
         "\"layerSizes\":" + layerSizesJson() + ",\"groups\":" + groups + "]}";
  return json.c_str();
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* wbDescriptors() {
  static std::string json;
  if (!json.empty()) return json.c_str();
  json = "[";
  for (const OperationDescriptor& d : operationDescriptors()) {
    if (json.size() > 1) json += ',';
    json += "{\"opcode\":" + std::to_string(d.opcode) + ",\"name\":\"" + d.name +
            "\",\"generator\":" + (d.isGenerator ? "true" : "false") + ",\"group\":\"" +
            groupOf(d) + "\",\"args\":[";
    for (std::size_t n = 0; n < d.argCount; ++n) {
      if (n > 0) json += ',';
      json += argumentJson(d.args[n]);
    }
    json += "]}";
  }
  json += "]";
  return json.c_str();
}
