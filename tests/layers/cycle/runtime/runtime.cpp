// Above both: takes part in no cycle.
#include "engine/engine.h"
#include "scenes/scene.h"
