/*
 * Runs each tool's body inside one frame. RunTool records the tool's name for Note and prepares
 * the standard streams and signal handling. RunBody then answers --help and --version or calls the
 * body, turning each kind of exception into a message and an exit status. Standard output is
 * finished only after success, so a late write failure still turns status 0 into 1.
 */
#include "tools/common/tool_main.h"

#include <cstdio>
#include <exception>
#include <new>
#include <string>

#include "tools/common/files.h"
#include "tools/common/help_text.h"
#include "tools/common/interruption.h"

namespace tools {
namespace {

// Note uses this name; it is "tool" until RunTool replaces it with the running tool's name.
const char* runningTool = "tool";

}  // namespace

std::string ExitStatusHelp(const char* failure) {
  std::string text;
  Paragraph(text, "Exit status: " + std::to_string(kExitSuccess) + " done, " +
                      std::to_string(kExitFailure) + " " + failure + ", " +
                      std::to_string(kExitUsage) +
                      " the command line was not understood; stopped by Ctrl+C or SIGTERM it "
                      "removes what it had begun and ends by that signal (130, 143 in the shell).");
  return text;
}

std::string HintLine(const char* toolName) {
  return std::string("Try '") + toolName + " --help' for more information.";
}

void Note(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", runningTool, message.c_str());
}

namespace {

int RunBody(const ToolInfo& tool, int argc, char** argv, ToolBody body) {
  const std::vector<std::string> words(argv + 1, argv + argc);
  try {
    // Only words before "--" are scanned, so a "-h" after it is not taken as a request for help.
    for (const std::string& word : words) {
      if (word == "--") break;
      // Help is found wherever it stands, even after words that would be errors, because this scan
      // runs before the body parses anything.
      if (word == "-h" || word == "--help") {
        Print("%s\n%s", tool.help, ExitStatusHelp(tool.failure).c_str());
        return kExitSuccess;
      }
      if (word == "--version") {
        Print("%s %s\n", tool.name, QUILLHAVEN_VERSION);
        return kExitSuccess;
      }
    }
    return body(words);
  } catch (const UsageError& error) {
    std::fprintf(stderr, "%s: %s\n%s\n", tool.name, error.what(), HintLine(tool.name).c_str());
    return kExitUsage;
  } catch (const ToolError& error) {
    Note(error.what());
  } catch (const std::bad_alloc&) {
    Note("out of memory");
  } catch (const std::exception& error) {
    Note(std::string("unexpected failure: ") + error.what());
  }
  return kExitFailure;
}

}  // namespace

int RunTool(const ToolInfo& tool, int argc, char** argv, ToolBody body) {
  runningTool = tool.name;
  ReserveStandardStreams();
  SetSignalDispositions(tool.name);
  const int status = RunBody(tool, argc, argv, body);
  // A failure's status is returned as it is; FinishStandardOutput runs only after success.
  if (status != kExitSuccess) return status;
  try {
    FinishStandardOutput();
  } catch (const ToolError& error) {
    Note(error.what());
    return kExitFailure;
  }
  return status;
}

}  // namespace tools
