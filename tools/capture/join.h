// The join of a capture's parts (parts.h) into the file one run makes: the
// parts' labels are checked to be every part of one capture once, their
// video is copied into one stream without encoding it again, and the sound
// of the whole range is encoded once beside it, as a single run encodes it,
// so that nothing marks where one part ends and the next begins.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/capture/parts.h"

// A file given to the join, as read from its metadata.
struct GivenPart {
  std::string path;
  std::optional<PartLabel> label;  // none: not a part
  int64_t frames = 0;              // video frames the file holds
};

// Which files make the capture and in what order.
struct JoinPlan {
  std::string capture;             // CaptureText of the parts' options
  std::vector<std::string> paths;  // part 1 to part N
  FrameRun frames;                 // all of them
};

// The parts in order when the files are all N parts of one capture, each
// once, whole and meeting each other. Otherwise ToolError "cannot join: "
// and every problem found: a file that is no part or a part of another
// capture (foreign), a part given twice, parts missing, a file holding other
// frames than its label says. The capture is the one most files belong to
// (the first file's on a tie).
JoinPlan PlanJoin(const std::vector<GivenPart>& given);

// The command `quillhaven-capture --join PART... -o FILE.mp4 [-y] [-q]`
// (its words after the program name). Returns the exit status.
int JoinParts(const std::vector<std::string>& words);
