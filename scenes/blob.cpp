#include "scenes/scenes.h"

void BlobSetup() {}
void BlobRender() {}
void BlobAfterSwap() {}
