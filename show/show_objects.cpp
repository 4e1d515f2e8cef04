/*
 * Defines the shared engine objects and pictures as pointers that all start null, so a scene may
 * dereference one only after loading has set it. None of them is registered as Carried.
 */
#include "show/show_objects.h"

Camera* MainCamera = nullptr;
LightVolume* MainLightVolume = nullptr;
ParticleBuffer* ParticlesA = nullptr;
ParticleBuffer* ParticlesB = nullptr;
ParticleBuffer* ParticlesC = nullptr;
ParticleBuffer* ParticlesD = nullptr;
HeightMesh* Terrain = nullptr;
// ScreenGlowPass writes a block of the frame into TexCopy each time it runs.
DynamicTexture* TexCopy = nullptr;
DynamicTexture* TexPaint = nullptr;

Texture* TexHeightmap = nullptr;
Texture* TexPicture00 = nullptr;
Texture* TexPicture001 = nullptr;
Texture* TexPicture002 = nullptr;
Texture* TexPicture01 = nullptr;
Texture* TexPicture02 = nullptr;
Texture* TexPicture03 = nullptr;
Texture* TexNoise01 = nullptr;
Texture* TexFlare = nullptr;
Texture* TexCredits01 = nullptr;
Texture* TexCredits02 = nullptr;
Texture* TexGreetings01 = nullptr;
Texture* TexGreetings02 = nullptr;
Texture* TexBug01 = nullptr;
Texture* TexBug02 = nullptr;
Texture* TexBug03 = nullptr;
Texture* TexBug04 = nullptr;
Texture* TexDirt01 = nullptr;
Texture* TexDirt02 = nullptr;
Texture* TexDirt03 = nullptr;
Texture* TexDirt04 = nullptr;
