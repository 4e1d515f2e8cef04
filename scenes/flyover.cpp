#include "scenes/scenes.h"

void FlyoverSetup() {}
void FlyoverRender() {}
void FlyoverAfterSwap() {}
