// Creates and frees the show's objects and pictures (show/show_objects.h),
// drawing the loading screen's progress between the steps.
#pragma once

// Startup steps from the camera to the last dirt picture, with the progress
// steps 0.2 to 0.8 between them.
void CreateShowObjects();
// Teardown steps from the particle buffers to the bug pictures, in order.
void FreeShowObjects();
