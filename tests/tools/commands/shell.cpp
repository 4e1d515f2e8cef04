#include "tests/tools/commands/shell.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The folders of this process, removed when it ends; ctest runs the cases
// side by side, each in a process of its own.
struct Scratch {
  std::vector<fs::path> folders;
  ~Scratch() {
    std::error_code ignored;
    for (const fs::path& folder : folders) {
      fs::remove_all(folder, ignored);
      fs::remove(folder.string() + ".stdout", ignored);
      fs::remove(folder.string() + ".stderr", ignored);
    }
  }
} scratch;

}  // namespace

fs::path ScratchFolder(const std::string& name) {
  const fs::path folder = fs::path(QUILLHAVEN_BINARY_DIR) / "tests" / "tools-commands" /
                          (name + "-" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  scratch.folders.push_back(folder);
  return folder;
}

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFile(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

ShellRun RunShell(const std::string& command, const fs::path& folder) {
  // The captured streams live beside the folder, so that they are not part
  // of what the command leaves in it.
  const std::string out = folder.string() + ".stdout", err = folder.string() + ".stderr";
  const std::string line = "cd '" + folder.string() +
                           "' && PATH='" QUILLHAVEN_BINARY_DIR
                           "/bin':\"$PATH\" && export PATH && (" +
                           command + ") </dev/null >'" + out + "' 2>'" + err + "'";
  const int status = std::system(line.c_str());
  ShellRun run;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.out = ReadFile(out);
  run.err = ReadFile(err);
  return run;
}

std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file())
      files[fs::relative(entry.path(), folder).string()] = ReadFile(entry.path());
  return files;
}
