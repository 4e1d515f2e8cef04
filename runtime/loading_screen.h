// The loading screen: sets the base GL state of the whole show, shows the
// loading picture with a progress bar while the show loads, and builds the
// integer sine table.
#pragma once

#include <cstdint>

struct Texture;

extern Texture* TexLoading;
// SineTable[d] = Trunc(sin(d degrees) x 1024), d = 0..360.
extern int32_t SineTable[361];

void LoadingScreenInit();
void BuildSineTable();
// Draws one loading frame with the bar filled to fraction (0..1) and swaps.
void ShowProgress(double fraction);
// Frees TexLoading once loading is complete.
void FreeLoadingPicture();
