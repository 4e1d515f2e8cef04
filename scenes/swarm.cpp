#include "scenes/scenes.h"

void SwarmSetup() {}
void SwarmRender() {}
void UpdateSceneAngles() {}
