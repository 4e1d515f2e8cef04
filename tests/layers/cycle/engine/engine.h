// Stands for an engine header that reaches up into the scenes.
#pragma once

#include "scenes/scene.h"
