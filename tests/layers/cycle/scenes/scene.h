// Stands for a scene, which may use the engine.
#pragma once

#include "engine/engine.h"
