#include "scenes/scenes.h"

void TubeSetup() {}
void TubeRender() {}
void TubeAfterSwap() {}
