// The descriptor table as JSON, so that the page builds its palette and its
// parameter editors from the same rows the dispatcher runs.
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "texgen/operations.h"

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

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE const char* wbDescriptors() {
  static std::string json;
  if (!json.empty()) return json.c_str();
  json = "[";
  for (const OperationDescriptor& d : operationDescriptors()) {
    if (json.size() > 1) json += ',';
    json += "{\"opcode\":" + std::to_string(d.opcode) + ",\"name\":\"" + d.name +
            "\",\"generator\":" + (d.isGenerator ? "true" : "false") + ",\"args\":[";
    for (std::size_t n = 0; n < d.argCount; ++n) {
      if (n > 0) json += ',';
      json += argumentJson(d.args[n]);
    }
    json += "]}";
  }
  json += "]";
  return json.c_str();
}
