#include "engine/file_error.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/brdWinAPI.h"

void ExitWithFileError(std::string_view fileName, std::string_view reason, int status) {
  OfferFatalReport(std::string(fileName) + ": " + std::string(reason));
  std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(fileName.size()), fileName.data(),
               static_cast<int>(reason.size()), reason.data());
  std::fflush(stderr);
  CloseWindow();
  std::exit(status);
}
