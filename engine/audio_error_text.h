// The user-facing text for each sound layer error code (FSOUND_GetError), as
// shown in the fatal error report. Codes outside the table read
// "Unknown error".
#pragma once

#include <string_view>

std::string_view AudioErrorText(int code);
