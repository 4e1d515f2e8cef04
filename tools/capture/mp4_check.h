// Whether a finished file is a whole MP4, as far as its top-level boxes tell:
// they tile the file exactly, the first is "ftyp", and both the media
// ("mdat") and its index ("moov") are there. A file cut short anywhere fails,
// and so does one whose index was never written (a player cannot open it).
#pragma once

#include <string>

// "" when the file open as fd is whole; else what is wrong, for a message.
std::string Mp4Problem(int fd);
