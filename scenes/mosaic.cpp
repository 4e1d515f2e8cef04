#include "scenes/scenes.h"

void MosaicSetup() {}
void MosaicRender() {}
void MosaicAfterSwap() {}
