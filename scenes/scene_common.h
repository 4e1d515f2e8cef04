// State and drawing helpers that every scene shares: the current beat picture,
// the two overlay states the scenes switch on and off, the whole-scene offset
// and angles, the scene setup ids, and the full-screen picture and glow passes.
//
// Everything here lives for the whole run. The textures referenced belong to
// the main program (runtime/show_object_lifetime.h); nothing here allocates, loads or
// creates GL objects, so any of it may run inside the frame loop.
#pragma once

#include <cstdint>

struct Texture;

// [SECTION] setup ids: each scene's setup guards itself with TakeSceneOnce(id)
inline constexpr int32_t kOpeningSceneId = 1;
inline constexpr int32_t kTubeSceneId = 10;
inline constexpr int32_t kStreamSceneId = 20;
inline constexpr int32_t kMosaicSceneId = 30;
inline constexpr int32_t kFlyoverSceneId = 40;
inline constexpr int32_t kPlasmaSceneId = 50;
inline constexpr int32_t kSwarmSceneId = 60;
inline constexpr int32_t kBlobSceneId = 70;
inline constexpr int32_t kBeamsSceneId = 80;
inline constexpr int32_t kGreetingsSceneId = 980;
inline constexpr int32_t kCreditsSceneId = 990;

// [SECTION] beat picture
// 1-based: entry 0 exists and is never used. Filled by PrepareOverlays with
// TexPicture01..03; the textures themselves never change after loading.
extern Texture* BeatPictures[4];
// 1..3; changed only by BeatBackground.
extern int32_t CurrentPicture;
// True from a taken beat until Spectrum[5] falls below 0.5 again.
extern bool BeatArmed;

// The picture the background shows and the scenes texture their geometry with.
Texture* CurrentBeatPicture();

// [SECTION] overlays
// Overlay modes a scene stores in OverlayState::Mode; no other value is used.
inline constexpr int32_t kOverlayOff = 0;      // draws nothing, ignores the spectrum
inline constexpr int32_t kOverlayPicked = 99;  // shows Pictures[Pick], re-picked every beat
// 1..4 show Pictures[Mode] (the position still jumps on every beat).

struct OverlayState {
  Texture* Pictures[5];  // 1..4; entry 0 unused
  double Position;       // 0.00..0.99 along the view diagonal
  bool Armed;            // true from a taken beat until Spectrum[21] falls below 0.05
  int32_t Pick;          // 1..4, drawn on every beat while Mode > 0
  int32_t Mode;          // written by the scenes
};

extern OverlayState DirtState;  // DirtOverlay (OverlayTrack1)
extern OverlayState BugState;   // BugOverlay (OverlayTrack2), drawn on top

// The one procedure behind DirtOverlay and BugOverlay.
void RunOverlay(OverlayState& state);

// Convenience for scene setups: both modes at once.
inline void SetOverlayModes(int32_t dirtMode, int32_t bugMode) {
  DirtState.Mode = dirtMode;
  BugState.Mode = bugMode;
}

// [SECTION] scene placement
// Translation of a whole scene and its rotation in degrees about x, y, z.
// Set by the setups of the scenes that use them; SceneAngles is recomputed by
// their after-swap procedures.
extern double SceneOffset[3];
extern double SceneAngles[3];

// [SECTION] drawing helpers
// MainCamera := eye (0,0,0), looking at (0,0,-1), up (0,1,0); no GL calls.
void SetDefaultView();
// SetDefaultView, then MainCamera->Apply(): projection loaded, modelview
// current and at identity.
void ApplyDefaultView();

// [SECTION] 640 x 480 screen space (x to the right, y downwards, depth
// -100..100). Begin pushes the projection and loads the orthographic one with
// a fresh modelview; End pops the projection and returns to the modelview.
void BeginScreenSpace();
void EndScreenSpace();

// The texture 640 wide and `height` high in screen space, translated by
// offsetY and depth, with the normal alpha blend, white, texturing on while
// it draws; projection restored, the modelview translation left in place.
void DrawScreenQuad(const Texture* texture, double offsetY, double depth, float height);

// The texture as a 640 x 640 square at full width (its lowest quarter falls
// below the view): DrawScreenQuad of height 640.
void DrawScreenPicture(const Texture* texture, double offsetY, double depth);

// A backdrop: the texture 640 x 500 at depth 99 (its lowest 20 units fall
// below the view), in front of everything drawn in screen space behind it.
void DrawBackdrop(const Texture* texture);

// Starts a picture layer 4 units in front of the eye and 0.3 below the
// centre: fresh modelview, alpha blend, white, the texture bound with
// texturing on. The opening, greetings and credits draw on such layers.
void BeginPictureLayer(const Texture* texture);
// The framed picture of a layer: 2.4 x 2 units, off centre to the right, at
// depth z of the layer's frame (the bass level). Texturing stays on.
void DrawFramedPicture(const Texture* texture, float z);

// Copies a 256 x 256 block of the frame (x = Trunc(Spectrum[5] * 200)) into
// TexCopy and adds it back magnified over the whole view with this alpha.
// Where the block reaches past a frame smaller than 456 x 256 it holds
// transparent black.
// Leaves the additive blend function for the overlays that follow.
void ScreenGlowPass(float alpha);

// glVertex3f of values carried in extended precision, each rounded to single
// once, as GL receives them.
void SceneVertex(long double x, long double y, long double z);
