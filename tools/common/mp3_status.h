// The engine's MP3 decoding results as the tools say them to a user. Header
// only: the tools that decode MP3 link the engine, the others need nothing.
#pragma once

#include "engine/mp3_decode.h"

namespace tools {

inline const char* Mp3StatusText(Mp3Status status) {
  switch (status) {
    case Mp3Status::Ok:
      return "ok";
    case Mp3Status::NotFound:
      return "file not found";
    case Mp3Status::Unreadable:
      return "could not be read";
    case Mp3Status::NotMp3:
      return "not an MP3 file";
    case Mp3Status::OutOfMemory:
      return "not enough memory to decode";
  }
  return "unknown failure";
}

}  // namespace tools
