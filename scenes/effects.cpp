/*
 * Draws an opaque full-screen picture, a two-colour full-screen gradient and a small spinning view
 * of the blob. The picture and the gradient each wrap their quad in BeginScreenSpace and
 * EndScreenSpace, with blending switched off for the quad and on again after it. RenderBlobView
 * and FinishBlobView form a pair: the first leaves the attributes and the projection pushed, and
 * the second pops them.
 */
#include "scenes/effects.h"

#include "engine/brdTexture.h"
#include "engine/gl.h"
#include "scenes/blob_mesh.h"
#include "scenes/scene_common.h"
#include "show/settings.h"
#include "show/show_state.h"

namespace {

// Every attribute group of GL 1.1.
constexpr GLbitfield kAllAttributeGroups = 0xFFFFF;
constexpr GLsizei kBlobViewSize = 128;

}  // namespace

void DrawOpaquePicture(const Texture* texture, double offsetY) {
  BeginScreenSpace();
  gl.Translatef(0, static_cast<GLfloat>(offsetY), 0);

  gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  gl.Disable(GL_BLEND);
  gl.Enable(GL_TEXTURE_2D);
  gl.BindTexture(GL_TEXTURE_2D, texture->TextureId);
  gl.Color4f(1, 1, 1, 1);

  gl.Begin(GL_QUADS);
  gl.Normal3f(0, 0, 1);
  gl.TexCoord2f(0, 0);
  gl.Vertex3f(0, 0, -99);
  gl.TexCoord2f(1, 0);
  gl.Vertex3f(640, 0, -99);
  gl.TexCoord2f(1, 1);
  gl.Vertex3f(640, 640, -99);
  gl.TexCoord2f(0, 1);
  gl.Vertex3f(0, 640, -99);
  gl.End();

  gl.Disable(GL_TEXTURE_2D);
  gl.Enable(GL_BLEND);
  EndScreenSpace();
  // Unlike DrawScreenPicture, whatever follows is added on top.
  gl.BlendFunc(GL_SRC_ALPHA, GL_ONE);
}

void DrawScreenGradient(double r1, double g1, double b1, double r2, double g2, double b2,
                        bool topToBottom) {
  BeginScreenSpace();
  gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  gl.Disable(GL_BLEND);

  const auto colour1 = [&] {
    gl.Color4f(static_cast<GLfloat>(r1), static_cast<GLfloat>(g1), static_cast<GLfloat>(b1), 1);
  };
  const auto colour2 = [&] {
    gl.Color4f(static_cast<GLfloat>(r2), static_cast<GLfloat>(g2), static_cast<GLfloat>(b2), 1);
  };

  // The corners go clockwise from the top left, and each corner takes the colour that is current
  // when it is sent. Left to right gives colours 1, 2, 2, 1; top to bottom gives 1, 1, 2, 2.
  gl.Begin(GL_QUADS);
  gl.Normal3f(0, 0, 1);
  colour1();
  gl.TexCoord2f(0, 0);
  gl.Vertex3f(0, 0, -99);
  if (!topToBottom) colour2();  // right edge
  gl.TexCoord2f(1, 0);
  gl.Vertex3f(640, 0, -99);
  if (topToBottom) colour2();  // bottom edge
  gl.TexCoord2f(1, 1);
  gl.Vertex3f(640, 480, -99);
  if (!topToBottom) colour1();
  gl.TexCoord2f(0, 1);
  gl.Vertex3f(0, 480, -99);
  gl.End();

  gl.Enable(GL_BLEND);
  EndScreenSpace();
}

void RenderBlobView() {
  // This stays pushed until FinishBlobView, so each call here needs exactly one matching call
  // there.
  gl.PushAttrib(kAllAttributeGroups);
  gl.Viewport(0, 0, kBlobViewSize, kBlobViewSize);
  gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  gl.MatrixMode(GL_PROJECTION);
  gl.PushMatrix();
  gl.LoadIdentity();
  glu.Perspective(45, 1.33, 0.1, 100);

  gl.MatrixMode(GL_MODELVIEW);
  gl.LoadIdentity();
  gl.Translatef(0.5f, 0, -2.3f);
  // At CurrentMs 3000 the blob is turned 90, 120 and 150 degrees about x, y and z.
  const double seconds = CurrentMs / 1000.0;
  gl.Rotatef(static_cast<GLfloat>(seconds * 30), 1, 0, 0);
  gl.Rotatef(static_cast<GLfloat>(seconds * 40), 0, 1, 0);
  gl.Rotatef(static_cast<GLfloat>(seconds * 50), 0, 0, 1);

  DrawBlob();
}

void FinishBlobView() {
  gl.MatrixMode(GL_PROJECTION);
  // Pops the projection that RenderBlobView pushed.
  gl.PopMatrix();
  gl.MatrixMode(GL_MODELVIEW);
  // The popped attributes bring back the viewport saved on entry; the show
  // keeps the full window for its whole run, so that is stated outright too.
  gl.PopAttrib();
  gl.Viewport(0, 0, ProductionSettings.ScreenWidth, ProductionSettings.ScreenHeight);
}
