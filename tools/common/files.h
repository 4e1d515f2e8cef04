// Input and output files of the tools. "-" names standard input or output.
// An output is written whole or not at all: into a temporary file in the
// same folder, flushed to the disk and only then put in place under its
// name, so a failed write, a crash or a signal (tools/common/interruption.h)
// leaves neither a truncated file nor a changed old one.
// Failures throw ToolError with a message that starts with the file name
// and says what is wrong in the user's words ("no folder x", "is a folder").
#pragma once

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "tools/common/interruption.h"
#include "tools/common/tool_main.h"

namespace tools {

inline bool IsStandardStream(const std::string& name) {
  return name == "-";
}

// An input read in pieces: a file, or standard input for "-". For a format
// whose first bytes tell how much more to read.
class InputFile {
 public:
  explicit InputFile(const std::string& name);  // ToolError when it cannot be opened
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Appends up to count more bytes to bytes, fewer only where the input
  // ends; ToolError when reading fails (the name is a folder, an I/O error).
  void Read(std::vector<uint8_t>& bytes, size_t count);
  // Appends the rest of the input, when bytes then hold at most limit bytes:
  // ToolError "NAME: larger than LIMIT bytes, more than WHAT holds" as soon
  // as more arrive, so that an endless input (/dev/zero, a pipe) ends the
  // tool instead of its memory.
  void ReadAll(std::vector<uint8_t>& bytes, size_t limit, const char* what);

 private:
  std::string name_;
  std::FILE* file_;
};

// The whole input, of at most limit bytes (InputFile::ReadAll).
std::vector<uint8_t> ReadInput(const std::string& name, size_t limit, const char* what);

// What putting an output in place does with a file already under its name.
enum class Existing {
  Replace,  // replaced in one step: readers see the old file or the new one
  Keep,     // kept, and the output refused with OutputExists (no -y given)
};

// The output was refused because its name is taken (Existing::Keep): the
// one wording of that refusal for every tool and every kind of output.
class OutputExists : public ToolError {
 public:
  // "NAME exists; -y replaces it"
  explicit OutputExists(const std::string& name);
  // A folder that holds outputs of an earlier run:
  // "NAME already holds WHAT; -y replaces them"
  OutputExists(const std::string& folder, const std::string& what);
};

// Writes bytes as the file name, or to standard output for "-".
void WriteOutput(const std::string& name, std::span<const uint8_t> bytes,
                 Existing existing = Existing::Replace);

// An output that is written in steps or by another program: a fresh empty
// file beside name ("NAME.tmpPID-N") to write into, put in place by Commit,
// and removed if never committed or when a signal stops the tool.
//
//   tools::PendingOutput video(path, overwrite ? Existing::Replace : Existing::Keep);
//   ... a child process writes video.Path(), or video.Write(bytes) ...
//   video.Commit();  // only once the content is known to be whole
//
// A child process writing Path() is stopped before the file is removed
// when a tools::SignalHook that kills and reaps it lives as long as it runs.
class PendingOutput {
 public:
  // ToolError when the temporary cannot be made: no such folder, no right to
  // write there, name is a folder. With Existing::Keep an existing name is
  // refused here already (and again, race-free, by Commit).
  explicit PendingOutput(const std::string& name, Existing existing = Existing::Replace);
  ~PendingOutput();
  PendingOutput(const PendingOutput&) = delete;
  PendingOutput& operator=(const PendingOutput&) = delete;

  const std::string& Path() const { return temporary_; }
  // Open for writing until Commit; -1 once closed.
  int Descriptor() const { return descriptor_; }
  // Appends bytes (interrupted and partial writes continued); ToolError
  // naming the output when the disk is full or the file too large.
  void Write(std::span<const uint8_t> bytes);
  // Flushes the file to the disk, closes it and puts it in place under its
  // name; ToolError when any step fails, OutputExists when the name is taken
  // and existing is Keep. The temporary is gone either way.
  void Commit();

 private:
  void Place();

  std::string name_;
  std::string temporary_;
  Existing existing_;
  int descriptor_ = -1;
  bool committed_ = false;
  RemovedOnSignal removed_;
};

// "standard output: WHY" for a failed write to standard output.
std::string StandardOutputText(int error);

// Text on standard output, as printf formats it; ToolError "standard
// output: why" as soon as a write fails (full disk, /dev/full, closed), so
// that a listing is never cut short under a status of 0.
[[gnu::format(printf, 1, 2)]] void Print(const char* format, ...);

// A closed standard stream (tool >&-) gets a descriptor that fails every use,
// so that a file the tool opens never takes its number and no text meant for
// it vanishes unnoticed. Called by RunTool.
void ReserveStandardStreams();

// Flushes standard output; ToolError when any of the text written to it was
// lost (full disk, /dev/full, closed). Called by RunTool after the work.
void FinishStandardOutput();

// ToolError when input and output name one file (so writing the output would
// destroy the input). Standard streams never clash.
void RefuseSameFile(const std::string& input, const std::string& output);

// The name's extension in lower case without its dot; "" when it has none.
std::string Extension(const std::string& name);

// UsageError "NAME: unknown extension .x (use .a or .b)" unless the name's
// extension is one of allowed; "-" is always accepted.
void RequireExtension(const std::string& name, std::initializer_list<const char*> allowed);

}  // namespace tools
