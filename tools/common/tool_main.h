// The frame every command-line tool runs in: one handling of -h/--help and
// --version, one hint line after a bad command line, one set of exit
// statuses, and a report instead of an abort when memory runs out.
//
// Use: int main(int argc, char** argv) { return tools::RunTool(kTool, argc, argv, Body); }
// Body parses its words (tools/common/arguments.h) and throws UsageError or
// ToolError to stop; it returns the exit status when it finishes itself.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace tools {

// The exit statuses of every tool; each --help lists them.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;  // an input, an output or the work itself failed
inline constexpr int kExitUsage = 2;    // the command line was not understood

// A command line that is not understood: status 2, the message and the hint.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Anything else that stops a tool: status 1 and the message.
class ToolError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ToolInfo {
  const char* name;  // as the user types it: "hwl"
  const char* help;  // the --help text; the exit statuses follow it
  // What exit status 1 means for this tool: "a file could not be read,
  // decoded or written".
  const char* failure;
};

using ToolBody = int (*)(const std::vector<std::string>& words);

// Runs body with the words after the program name. Before it, -h or --help
// anywhere before a "--" prints the help and the paragraph of exit statuses
// (status 0) and --version prints
// "NAME VERSION" (status 0); the signal dispositions are set
// (tools/common/interruption.h), so that a signal that stops the tool from
// then on removes its unfinished outputs. Around it:
// UsageError prints "NAME: message" and the hint line (status 2); ToolError
// "NAME: message" (status 1); a failed allocation "NAME: out of memory"
// (status 1); any other exception "NAME: unexpected failure: what" (status
// 1). After it, text on standard output that could not be written turns
// success into "NAME: standard output: why" (status 1).
int RunTool(const ToolInfo& tool, int argc, char** argv, ToolBody body);

// "Exit status: 0 done, 1 <failure>, 2 the command line was not
// understood; ...", wrapped: the end of every tool's --help.
std::string ExitStatusHelp(const char* failure);

// "Try 'NAME --help' for more information."
std::string HintLine(const char* toolName);

// "NAME: message" on standard error, for warnings and notes on the way; the
// name is that of the tool RunTool runs.
void Note(const std::string& message);

}  // namespace tools
