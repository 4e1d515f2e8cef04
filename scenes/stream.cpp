#include "scenes/scenes.h"

void StreamSetup() {}
void StreamRender() {}
void StreamAfterSwap() {}
