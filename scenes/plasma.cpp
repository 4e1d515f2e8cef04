#include "scenes/scenes.h"

void PlasmaSetup() {}
void PlasmaRender() {}
void PlasmaAfterSwap() {}
