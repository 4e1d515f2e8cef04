// The small inputs every tool test reads, made once per run in one folder:
//   c64.ppm    64 x 64 colour        c64.hwl   its encoding
//   odd.ppm    48 x 40 colour (fits 0..2 levels only)
//   g15.pgm    4 x 2 grey, maxval 15 huge.ppm  a header claiming 200000 x 200000
//   alpha.png  32 x 32 with alpha    notes.txt text that is no picture
//   p.tex      a texture program     bad.card  a card with an unknown line
//   short.score, long.score  scores of 200 ms and of 2000000000 ms
#pragma once

#include <filesystem>

const std::filesystem::path& Fixtures();
