/*
 * Draws one quad of the given half sizes in z = 0 with normal +z, choosing each edge's t so that
 * the texture's first row falls on the requested edge.
 */
#include "engine/facing_quad.h"

#include "engine/gl.h"

void DrawFacingQuad(float halfWidth, float halfHeight, FirstRow firstRow) {
  // t of the lower edge and of the upper edge.
  const float lower = firstRow == FirstRow::Top ? 1.0f : 0.0f;
  const float upper = 1.0f - lower;
  gl.Begin(GL_QUADS);
  gl.Normal3f(0, 0, 1);
  gl.TexCoord2f(0, lower);
  gl.Vertex3f(-halfWidth, -halfHeight, 0);
  gl.TexCoord2f(1, lower);
  gl.Vertex3f(halfWidth, -halfHeight, 0);
  gl.TexCoord2f(1, upper);
  gl.Vertex3f(halfWidth, halfHeight, 0);
  gl.TexCoord2f(0, upper);
  gl.Vertex3f(-halfWidth, halfHeight, 0);
  gl.End();
}
