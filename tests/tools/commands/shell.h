// Runs tool command lines with /bin/sh in a scratch folder, the build's bin/
// first on PATH, and keeps what they said.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

struct ShellRun {
  int status = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

// A fresh folder under the build tree, of this process alone, removed when
// the process ends.
std::filesystem::path ScratchFolder(const std::string& name);

// command as typed at a prompt, run from folder.
ShellRun RunShell(const std::string& command, const std::filesystem::path& folder);

std::string ReadFile(const std::filesystem::path& file);
void WriteFile(const std::filesystem::path& file, const std::string& bytes);

// Every file of the folder with its contents: to show that a failed command
// created, changed and left nothing.
std::map<std::string, std::string> Snapshot(const std::filesystem::path& folder);
