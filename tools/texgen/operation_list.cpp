/*
 * Turns the operation descriptor table into readable text. Describe writes one block per
 * descriptor: a header with the name and opcode, then one line per argument giving its fixed value
 * or its storage slot and what values its kind accepts. DescribeOperations joins the blocks of
 * every descriptor in table order. DescribeOperation looks one up by name and throws a usage error
 * for an unknown name.
 */
#include "tools/texgen/operation_list.h"

#include "texgen/operations.h"
#include "tools/common/arguments.h"
#include "tools/common/tool_main.h"

using namespace texgen;

namespace {

// What a value of each kind may be, as the text form takes it.
const char* KindText(ArgKind kind) {
  switch (kind) {
    case ArgKind::Layer:
      return "layer 0..5 (otherwise the operation is skipped)";
    case ArgKind::Int:
      return "whole number a single holds exactly: any in -16777216..16777216, beyond "
             "that only some (16777218, not 16777217), -2147483648..2147483520";
    case ArgKind::Real:
      return "real number (single precision)";
    case ArgKind::Flag:
      return "true or false";
    case ArgKind::RealDiff:
      return "real number, an extent: the file keeps the edge, this plus the start";
    case ArgKind::Fixed:
      return "not stored; always this value";
  }
  return "";
}

std::string Describe(const OperationDescriptor& d) {
  std::string text = std::string(d.name) + "  (opcode " + std::to_string(d.opcode) + ")\n";
  for (size_t n = 0; n < d.argCount; ++n) {
    const ArgSpec& arg = d.args[n];
    text += "  " + std::string(arg.name) + " (";
    // Fixed arguments have no slot, so their one value is shown instead, cast to int: a value of
    // 2.7 would show as 2.
    text += arg.kind == ArgKind::Fixed ? std::to_string(static_cast<int>(arg.value))
                                       : "slot " + std::to_string(arg.slot);
    text += std::string("): ") + KindText(arg.kind) + "\n";
  }
  return text;
}

}  // namespace

std::string DescribeOperations() {
  std::string text;
  for (const OperationDescriptor& d : operationDescriptors()) text += Describe(d);
  return text;
}

std::string DescribeOperation(const std::string& name) {
  const OperationDescriptor* d = findOperation(name);
  if (!d)
    throw tools::UsageError("no operation named " + tools::Shown(name) +
                            " (texgen ops lists them)");
  return Describe(*d);
}
