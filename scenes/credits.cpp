#include "scenes/scenes.h"

void CreditsSetup() {}
void CreditsRender1() {}
void CreditsRender2() {}
void CreditsAfterSwap() {}
