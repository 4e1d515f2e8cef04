/*
 * Maps a sound layer error code to its report text by indexing a fixed table of 19 messages; any
 * other code gets the fallback text. The strings are literals, so the returned views stay valid
 * for the whole program.
 */
#include "engine/audio_error_text.h"

#include <array>

namespace {

// Indexed by code. Message 1 has two blanks after "FSOUND_Init.".
constexpr std::array<std::string_view, 19> kMessages = {
    "No errors",
    "Cannot call this command after FSOUND_Init.  Call FSOUND_Close first",
    "This command failed because FSOUND_Init was not called",
    "Error initializing output device",
    "The output device is already in use and cannot be reused",
    "Playing the sound failed",
    "Soundcard does not support the features needed for this soundsystem (16bit stereo output)",
    "Error setting cooperative level for hardware",
    "Error creating hardware sound buffer",
    "File not found",
    "Unknown file format",
    "Error loading file",
    "Not enough memory or resources",
    "The version number of this file format is not supported",
    "An invalid parameter was passed to this function",
    "Tried to use an EAX command on a non EAX enabled channel or output",
    "Failed to allocate a new channel",
    "Recording is not supported on this machine",
    "Required Mediaplayer codec is not installed",
};

}  // namespace

std::string_view AudioErrorText(int code) {
  // The range check comes before the index: code 19 equals the table size and would read one past
  // the last entry, so it returns the fallback.
  if (code < 0 || code >= static_cast<int>(kMessages.size())) return "Unknown error";
  return kMessages[code];
}
