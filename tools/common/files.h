// Input and output files of the tools. "-" names standard input or output.
// An output is written whole or not at all: into a temporary file in the
// same folder, renamed over the name only once every byte is written, so a
// failed write leaves neither a truncated file nor a changed old one.
// Failures throw ToolError with a message that starts with the file name.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

namespace tools {

inline bool IsStandardStream(const std::string& name) {
  return name == "-";
}

// The whole file, or standard input for "-".
std::vector<uint8_t> ReadInput(const std::string& name);

// Replaces the file with bytes, or writes them to standard output for "-".
void WriteOutput(const std::string& name, std::span<const uint8_t> bytes);

// An output that is written in steps or by another program: a fresh empty
// file beside name to write into, renamed over name by Commit and removed if
// never committed.
class PendingOutput {
 public:
  explicit PendingOutput(const std::string& name);  // ToolError when it cannot be made
  ~PendingOutput();
  PendingOutput(const PendingOutput&) = delete;
  PendingOutput& operator=(const PendingOutput&) = delete;

  const std::string& Path() const { return temporary_; }
  // Open for writing until Commit; -1 once closed.
  int Descriptor() const { return descriptor_; }
  // Closes the file and puts it in place; ToolError when either fails.
  void Commit();

 private:
  std::string name_;
  std::string temporary_;
  int descriptor_ = -1;
  bool committed_ = false;
};

// ToolError when input and output name one file (so writing the output would
// destroy the input). Standard streams never clash.
void RefuseSameFile(const std::string& input, const std::string& output);

// The name's extension in lower case without its dot; "" when it has none.
std::string Extension(const std::string& name);

// UsageError "NAME: unknown extension .x (use .a or .b)" unless the name's
// extension is one of allowed; "-" is always accepted.
void RequireExtension(const std::string& name, std::initializer_list<const char*> allowed);

}  // namespace tools
