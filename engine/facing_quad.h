// The textured quad the pictures of the show are drawn on: in the plane
// z = 0, facing the eye (normal +z), centred on the origin, with the whole
// of the bound texture on it. The corners go lower left, lower right, upper
// right, upper left.
#pragma once

// Which edge of the quad the texture's first row lies on: a picture loaded
// from a file has it at the top; a copy of the screen, whose first row is
// the screen's lowest, at the bottom.
enum class FirstRow { Top, Bottom };

// Begin, the normal, four corners with their texture coordinates, End.
void DrawFacingQuad(float halfWidth, float halfHeight, FirstRow firstRow);
