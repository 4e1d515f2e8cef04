/*
 * Creates every object and picture the scenes use, stores each in its global, and frees them all
 * again. Creation draws a loading-screen progress step after each group, so LoadingScreenInit must
 * have run first. Two helpers build pictures with alpha taken from their own blue byte or from a
 * mask's, and upload them only after that edit. Freeing goes through Release, which sets each
 * global back to null.
 */
#include "runtime/show_object_lifetime.h"

#include "engine/brdParticle.h"
#include "engine/brdTexture.h"
#include "engine/camera.h"
#include "engine/height_mesh.h"
#include "engine/light_volume.h"
#include "runtime/loading_screen.h"
#include "show/random.h"
#include "show/show_objects.h"
#include "show/show_state.h"

namespace {

// A picture whose alpha is its own blue byte (for grey pictures, brightness).
Texture* LoadWithOwnAlpha(const char* file, bool mipmapped) {
  // The picture is loaded with four components so that it has an alpha byte to overwrite.
  Texture* texture = Texture::Load(file, 4, mipmapped);
  SetAlpha(texture->Image, 255);
  CopyAlpha(texture->Image, texture->Image);
  // The upload comes after the alpha edit, so the GL receives the changed bytes.
  texture->Upload();
  return texture;
}

// A picture whose alpha is the blue byte of a mask picture, loaded only for
// the copy.
Texture* LoadWithMaskAlpha(const char* file, const char* maskFile) {
  Texture* texture = Texture::Load(file, 4, true);
  // The mask is loaded with the same component count and mipmapping as the picture it feeds.
  Texture* mask = Texture::Load(maskFile, 4, true);
  SetAlpha(texture->Image, 255);
  CopyAlpha(texture->Image, mask->Image);
  texture->Upload();
  // Only the picture is kept; the mask is freed right after its alpha has been copied.
  mask->Free();
  return texture;
}

// Frees and forgets, so that no global is left pointing at a freed object.
template <typename Object>
void Release(Object*& object) {
  // This needs a live object: it calls Free without a null check, so each global must still hold
  // what CreateShowObjects gave it.
  object->Free();
  object = nullptr;
}

}  // namespace

void CreateShowObjects() {
  MainCamera = Camera::Create(0, 0, 0, 0, 0, -1, 0, 1, 0);

  // LightDirection is a global, listed in show_seek.h as carried state, and the light volume gets
  // the same values cast to float.
  LightDirection[0] = 0.02;
  LightDirection[1] = 0.1;
  LightDirection[2] = 0.8;
  // The volume is given RandomInt, so it draws from the show's seeded generator rather than one of
  // its own.
  MainLightVolume = LightVolume::Create(256, 1500, 20, 30, 30, true, RandomInt);
  MainLightVolume->SetColor(0.6f, 0.3f, 0.0f, 1.0f);
  MainLightVolume->SetDirection(static_cast<float>(LightDirection[0]),
                                static_cast<float>(LightDirection[1]),
                                static_cast<float>(LightDirection[2]));
  // Colour and direction are set before this first step.
  MainLightVolume->UpdateStep();

  ParticlesA = ParticleBuffer::Create(400);
  ParticlesB = ParticleBuffer::Create(200);
  ParticlesC = ParticleBuffer::Create(200);
  ParticlesD = ParticleBuffer::Create(200);
  ShowProgress(0.2);

  // The heightmap must be loaded before Terrain, which reads its heights scaled by 3 and is built
  // only after that. TexHeightmap stays loaded until teardown.
  TexHeightmap = Texture::Load("data/heightmap.hwl", 3, false);
  Terrain = HeightMesh::Create(30, 30, 1.0f);
  Terrain->LoadHeights(*TexHeightmap, 3.0f);
  Terrain->Build();
  ShowProgress(0.3);

  // These are two 256 x 256 four-byte textures filled while the show runs: TexCopy holds a screen
  // copy and TexPaint holds the plasma's painting.
  TexCopy = DynamicTexture::Create(256, 256, 4, false);
  TexPaint = DynamicTexture::Create(256, 256, 4, false);
  TexPicture00 = Texture::Load("data/picture00.hwl", 3, false);
  TexPicture001 = Texture::Load("data/picture001.hwl", 3, false);
  TexPicture002 = Texture::Load("data/picture002.hwl", 3, false);
  TexPicture01 = Texture::Load("data/picture01.hwl", 3, false);
  TexPicture02 = Texture::Load("data/picture02.hwl", 3, false);
  TexPicture03 = Texture::Load("data/picture03.hwl", 3, false);
  TexNoise01 = Texture::Load("data/noise01.hwl", 3, false);
  TexFlare = Texture::Load("data/flare.hwl", 3, false);
  ShowProgress(0.4);

  // These own-alpha pictures are loaded without mipmaps; the dirt pictures below use them.
  TexCredits01 = LoadWithOwnAlpha("data/credits01.hwl", false);
  TexCredits02 = LoadWithOwnAlpha("data/credits02.hwl", false);
  TexGreetings01 = LoadWithOwnAlpha("data/greetings01.hwl", false);
  TexGreetings02 = LoadWithOwnAlpha("data/greetings02.hwl", false);
  ShowProgress(0.5);

  // Four independent copies of the same black picture, each with its own mask.
  TexBug01 = LoadWithMaskAlpha("data/black.hwl", "data/bug01.hwl");
  // Each call loads black.hwl again and frees its mask, so four bug pictures stay loaded.
  TexBug02 = LoadWithMaskAlpha("data/black.hwl", "data/bug02.hwl");
  TexBug03 = LoadWithMaskAlpha("data/black.hwl", "data/bug03.hwl");
  TexBug04 = LoadWithMaskAlpha("data/black.hwl", "data/bug04.hwl");
  ShowProgress(0.7);  // there is no 0.6 step

  // The dirt pictures are loaded 01, 03, 04, 02; freeing takes them in numeric order.
  TexDirt01 = LoadWithOwnAlpha("data/dirt01.hwl", true);
  TexDirt03 = LoadWithOwnAlpha("data/dirt03.hwl", true);
  TexDirt04 = LoadWithOwnAlpha("data/dirt04.hwl", true);
  TexDirt02 = LoadWithOwnAlpha("data/dirt02.hwl", true);
  ShowProgress(0.8);
}

void FreeShowObjects() {
  // Freeing follows an order of its own, not the reverse of creation: particle buffers first and
  // bug pictures last.
  Release(ParticlesA);
  Release(ParticlesB);
  Release(ParticlesC);
  Release(ParticlesD);

  Release(MainCamera);  // resets the projection to the neutral view
  Release(MainLightVolume);
  Release(Terrain);

  Release(TexHeightmap);
  Release(TexFlare);
  Release(TexPaint);
  Release(TexCopy);

  Release(TexCredits01);
  Release(TexCredits02);
  Release(TexGreetings01);
  Release(TexGreetings02);

  Release(TexDirt01);
  Release(TexDirt02);
  Release(TexDirt03);
  Release(TexDirt04);
  Release(TexNoise01);

  Release(TexPicture00);
  Release(TexPicture001);
  Release(TexPicture002);
  Release(TexPicture01);
  Release(TexPicture02);
  Release(TexPicture03);

  Release(TexBug01);
  Release(TexBug02);
  Release(TexBug03);
  Release(TexBug04);
}
