// Drawing procedures of the scene library that no schedule places on a track
// and no scene calls: an opaque full-screen picture, a two-colour full-screen
// gradient and a small offscreen view of the blob. They share the 640 x 480
// screen space of DrawScreenPicture (x to the right, y downwards, drawn at
// depth -99) and allocate nothing.
#pragma once

struct Texture;

// The texture as the 640 x 640 full-width square of DrawScreenPicture, drawn
// with blending off so that its alpha is ignored. Switches blending back on
// afterwards and leaves the additive blend function (GL_SRC_ALPHA, GL_ONE).
void DrawOpaquePicture(const Texture* texture, double offsetY);

// Exactly the 640 x 480 screen in colour 1 fading to colour 2: left to right,
// or top to bottom with topToBottom. Blending is off while it draws and on
// again afterwards, with GL_SRC_ALPHA / GL_ONE_MINUS_SRC_ALPHA. Texturing is
// not touched: a texture left enabled is modulated by the gradient.
void DrawScreenGradient(double r1, double g1, double b1, double r2, double g2, double b2,
                        bool topToBottom);

// Clears the whole window, colour and depth (glClear is not limited by the
// viewport), and draws the blob's last UpdateBlob shape into its lower-left
// 128 x 128 pixels, spinning on three axes. Leaves the attributes
// and the projection it saved on their stacks and the viewport at 128 x 128:
// the caller may use the small image (copy it into a texture, say) and must
// then call FinishBlobView.
void RenderBlobView();
// Undoes what RenderBlobView left: pops the projection and the attributes it
// pushed, returns to GL_MODELVIEW and restores the full-window viewport.
void FinishBlobView();
