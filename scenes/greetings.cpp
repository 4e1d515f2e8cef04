#include "scenes/scenes.h"

void GreetingsSetup() {}
void GreetingsRender1() {}
void GreetingsRender2() {}
void GreetingsAfterSwap() {}
