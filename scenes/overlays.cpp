#include "scenes/scenes.h"

void PrepareOverlays() {}
void BeatBackground() {}
void DirtOverlay() {}
void BugOverlay() {}
