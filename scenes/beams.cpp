#include "scenes/scenes.h"

void BeamsSetup() {}
void BeamsRender() {}
void BeamsAfterSwap() {}
