// Every procedure the Timeline places on a track. Each scene keeps its state
// in its own file; these are its only entry points.
#pragma once

// [SECTION] always-on tracks (overlays.cpp)
void PrepareOverlays();  // once, during loading
void BeatBackground();
void DirtOverlay();
void BugOverlay();

// [SECTION] scenes, one file each
void OpeningSetup();
void OpeningRender();
void OpeningAfterSwap();

void TubeSetup();
void TubeRender();
void TubeAfterSwap();

void StreamSetup();
void StreamRender();
void StreamAfterSwap();

void MosaicSetup();
void MosaicRender();
void MosaicAfterSwap();

void FlyoverSetup();
void FlyoverRender();
void FlyoverAfterSwap();

void PlasmaSetup();
void PlasmaRender();
void PlasmaAfterSwap();

void SwarmSetup();
void SwarmRender();
void UpdateSceneAngles();  // the swarm's after-swap procedure

void BlobSetup();
void BlobRender();
void BlobAfterSwap();

void BeamsSetup();
void BeamsRender();
void BeamsAfterSwap();

void GreetingsSetup();
void GreetingsRender1();
void GreetingsRender2();
void GreetingsAfterSwap();

void CreditsSetup();
void CreditsRender1();
void CreditsRender2();
void CreditsAfterSwap();
