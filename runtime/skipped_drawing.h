// What the GL sees while a seek runs frames without drawing them.
//
// Every call that sets state reaches the real table: matrices, enables,
// blend and depth functions, polygon mode, the attribute stack, texture
// names, parameters and uploads. So the GL state a skipped frame leaves is
// exactly the state a drawn frame leaves, the projection the camera last
// applied included. What touches pixels is dropped: Begin and End with the
// vertices between them, Clear, CallList, CopyTexSubImage2D, ReadPixels and
// Finish.
//
// The current colour, normal and texture coordinate come in thousands per
// frame; they are kept aside instead of passed on, and the last of each
// reaches the real GL once: when the skipping ends, and before the attribute
// stack pushes or pops them.
//
// Limit: the calls inside a display list are not seen, so the current values
// a CallList leaves are not kept. The show's one list (the terrain) is
// followed by values of the flyover's own every time.
#pragma once

// While an instance lives, gl is the skipping table. One at a time; the GL
// table to skip over (the real one, or the recording GL of a test) must be in
// place when it is made. Allocates nothing.
class SkippedDrawing {
 public:
  SkippedDrawing();
  ~SkippedDrawing();
  SkippedDrawing(const SkippedDrawing&) = delete;
  SkippedDrawing& operator=(const SkippedDrawing&) = delete;
};
