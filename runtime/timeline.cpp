/*
 * Builds the schedule into per-millisecond track tables. Every entry is first reset to the
 * background, both overlays and NoOpScene. Then each segment's setup, render and after-swap
 * procedures are written over its span. The fixed builder uses each segment's fixed scene; the
 * random one draws from eight choices wherever a segment allows it. ScheduledScene maps a render
 * procedure back to its scene, which works only while no two triplets share a render.
 */
#include "runtime/timeline.h"

#include <algorithm>
#include <iterator>

#include "scenes/scenes.h"
#include "show/random.h"
#include "show/segments.h"

// Fills every track entry that has no scene of its own.
void NoOpScene() {}

namespace {

struct Triplet {
  SceneProc setup;
  SceneProc render;
  SceneProc afterSwap;
};

// Indexed by SegmentScene.
constexpr Triplet kSceneTriplets[] = {
    {OpeningSetup, OpeningRender, OpeningAfterSwap},
    {TubeSetup, TubeRender, TubeAfterSwap},
    {StreamSetup, StreamRender, StreamAfterSwap},
    {MosaicSetup, MosaicRender, MosaicAfterSwap},
    {FlyoverSetup, FlyoverRender, FlyoverAfterSwap},
    {PlasmaSetup, PlasmaRender, PlasmaAfterSwap},
    {SwarmSetup, SwarmRender, UpdateSceneAngles},
    {BlobSetup, BlobRender, BlobAfterSwap},
    {BeamsSetup, BeamsRender, BeamsAfterSwap},
    {GreetingsSetup, GreetingsRender1, GreetingsAfterSwap},
    {GreetingsSetup, GreetingsRender2, GreetingsAfterSwap},
    {CreditsSetup, CreditsRender1, CreditsAfterSwap},
    {CreditsSetup, CreditsRender2, CreditsAfterSwap},
};
// Keeps one triplet per scene, from the first value through Credits2.
static_assert(std::size(kSceneTriplets) == static_cast<size_t>(SegmentScene::Credits2) + 1);

const Triplet& TripletOf(SegmentScene scene) {
  return kSceneTriplets[static_cast<size_t>(scene)];
}

// The random schedule's choices, in the order RandomInt(8) indexes them.
constexpr SegmentScene kRandomChoices[8] = {
    SegmentScene::Tube,   SegmentScene::Stream, SegmentScene::Mosaic, SegmentScene::Flyover,
    SegmentScene::Plasma, SegmentScene::Swarm,  SegmentScene::Blob,   SegmentScene::Beams,
};

void ResetTracksToBackgroundAndOverlays() {
  BackgroundTrack.Fill(0, kTimelineLast, NoOpScene);
  // The beat background runs only from kBeatFirstMs to kBeatLastMs; elsewhere the background does
  // nothing.
  BackgroundTrack.Fill(kBeatFirstMs, kBeatLastMs, BeatBackground);
  OverlayTrack1.Fill(0, kTimelineLast, DirtOverlay);
  OverlayTrack2.Fill(0, kTimelineLast, BugOverlay);
  SetupTrack.Fill(0, kTimelineLast, NoOpScene);
  RenderTrack.Fill(0, kTimelineLast, NoOpScene);
  AfterSwapTrack.Fill(0, kTimelineLast, NoOpScene);
}

// Setup on the first 101 entries, render and after-swap on start..end-1; the
// last segment also owns the table's last entry.
void WriteSegment(const ShowSegment& segment, const Triplet& scene) {
  // A segment from 1000 to 2000 renders on 1000..1999 and sets up on 1000..1100. Entry 2000
  // belongs to the next segment unless 2000 is kTimelineLast.
  const int32_t last = segment.end == kTimelineLast ? kTimelineLast : segment.end - 1;
  SetupTrack.Fill(segment.start, segment.start + kSetupEntries - 1, scene.setup);
  RenderTrack.Fill(segment.start, last, scene.render);
  AfterSwapTrack.Fill(segment.start, last, scene.afterSwap);
}

}  // namespace

SegmentScene ScheduledScene(const ShowSegment& segment) {
  // Greetings and Credits each have two distinct renders, so the first match names the exact
  // scene.
  const SceneProc render = RenderTrack.At(segment.start);
  const auto found = std::find_if(std::begin(kSceneTriplets), std::end(kSceneTriplets),
                                  [&](const Triplet& scene) { return scene.render == render; });
  return static_cast<SegmentScene>(found - std::begin(kSceneTriplets));
}

const char* SceneName(SegmentScene scene) {
  // Indexed by SegmentScene.
  static constexpr const char* kNames[] = {
      "Opening", "Tube",  "Stream",    "Mosaic",    "Flyover", "Plasma",  "Swarm",
      "Blob",    "Beams", "Greetings", "Greetings", "Credits", "Credits",
  };
  static_assert(std::size(kNames) == std::size(kSceneTriplets));
  return kNames[static_cast<size_t>(scene)];
}

void BuildFixedSchedule() {
  ResetTracksToBackgroundAndOverlays();
  for (const ShowSegment& segment : kShowSegments) WriteSegment(segment, TripletOf(segment.fixed));
  SceneId = 0;
}

void BuildRandomSchedule() {
  ResetTracksToBackgroundAndOverlays();
  // A fixed segment in between does not reset this, so two random segments separated by a fixed
  // one still differ.
  int previous = -1;  // choice of the most recent random segment; none before the first
  for (const ShowSegment& segment : kShowSegments) {
    if (!segment.random) {
      WriteSegment(segment, TripletOf(segment.fixed));
      continue;
    }
    int k = RandomInt(8);
    while (k == previous) k = RandomInt(8);
    previous = k;
    WriteSegment(segment, TripletOf(kRandomChoices[k]));
  }
  SceneId = 0;
}
