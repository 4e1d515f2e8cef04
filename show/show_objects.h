// Every engine object and picture the show uses, owned by the main program
// for the whole run: created and freed by runtime/show_object_lifetime.h, read by the
// scenes; nothing creates or frees them during the frame loop.
#pragma once

struct Camera;
struct LightVolume;
struct ParticleBuffer;
struct HeightMesh;
struct Texture;
struct DynamicTexture;

extern Camera* MainCamera;
extern LightVolume* MainLightVolume;
extern ParticleBuffer* ParticlesA;
extern ParticleBuffer* ParticlesB;
extern ParticleBuffer* ParticlesC;
extern ParticleBuffer* ParticlesD;
extern HeightMesh* Terrain;
extern DynamicTexture* TexCopy;
extern DynamicTexture* TexPaint;

extern Texture* TexHeightmap;
extern Texture* TexPicture00;
extern Texture* TexPicture001;
extern Texture* TexPicture002;
extern Texture* TexPicture01;
extern Texture* TexPicture02;
extern Texture* TexPicture03;
extern Texture* TexNoise01;
extern Texture* TexFlare;
extern Texture* TexCredits01;
extern Texture* TexCredits02;
extern Texture* TexGreetings01;
extern Texture* TexGreetings02;
extern Texture* TexBug01;
extern Texture* TexBug02;
extern Texture* TexBug03;
extern Texture* TexBug04;
extern Texture* TexDirt01;
extern Texture* TexDirt02;
extern Texture* TexDirt03;
extern Texture* TexDirt04;
