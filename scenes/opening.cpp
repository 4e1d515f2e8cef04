#include "scenes/scenes.h"

void OpeningSetup() {}
void OpeningRender() {}
void OpeningAfterSwap() {}
