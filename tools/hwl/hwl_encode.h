// hwl encode: a picture to an HWL file, with a report of what it cost and
// how close the decoded result comes to the picture.
#pragma once

#include "tools/common/arguments.h"

int EncodeCommand(std::span<const std::string> words);
