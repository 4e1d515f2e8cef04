// The --frames output: a folder of numbered PNGs, made whole or not at all.
// The frames are written into a fresh folder beside the named one
// ("DIR.tmpPID-N"), which takes the name only once the last frame is
// written. A run that fails, is stopped by a signal or meets a full disk
// removes that folder and leaves the named one as it was; a folder of an
// earlier run that -y replaces goes as a whole, so the name never holds
// frames of two runs.
//
// A folder under the name is replaced only when nothing of value is lost:
// without -y only an empty one, with -y only one that holds nothing but
// frames (frame-*.png). A folder with anything else in it is never touched.
#pragma once

#include <optional>
#include <string>

#include "tools/common/interruption.h"

// Finds out before the long part whether the folder can be made and put in
// place, without creating anything. ToolError saying why not.
void CheckFramesFolder(const std::string& name, bool replace);

class PendingFramesFolder {
 public:
  // Makes the temporary folder; a signal from now on removes it and what it
  // holds. ToolError when it cannot be made.
  PendingFramesFolder(const std::string& name, bool replace);
  // Removes the temporary folder and its frames unless committed.
  ~PendingFramesFolder();
  PendingFramesFolder(const PendingFramesFolder&) = delete;
  PendingFramesFolder& operator=(const PendingFramesFolder&) = delete;

  // Where the frames are written until Commit.
  const std::string& Path() const { return temporary_; }
  // Flushes the folder to the disk and puts it under its name, the earlier
  // run's folder (with -y) removed. ToolError when the name came to hold
  // something that may not be replaced meanwhile; the frames are then
  // removed as on any failure.
  void Commit();

 private:
  static void RemoveOnSignal(void* folder);

  std::string name_;
  std::string temporary_;
  bool replace_;
  bool committed_ = false;
  char signalPath_[tools::kMaxRemovedPathBytes] = {};  // temporary_, for the handler
  std::optional<tools::SignalHook> removedOnSignal_;
};

// Removes folder and the files in it (it holds no folders) with calls a
// signal handler may make. A file another thread adds meanwhile is removed
// in a further pass. True when the folder is gone.
bool RemoveFolderOfFiles(const char* folder);
