// The loading screen: sets the base GL state of the whole show, shows the
// loading picture with a progress bar while the show loads.
#pragma once

struct Texture;

extern Texture* TexLoading;

void LoadingScreenInit();
// Draws one loading frame with the bar filled to fraction (0..1) and swaps.
void ShowProgress(double fraction);
// Frees TexLoading once loading is complete.
void FreeLoadingPicture();
