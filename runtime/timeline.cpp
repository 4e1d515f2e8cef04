#include "runtime/timeline.h"

#include <iterator>

#include "runtime/random.h"
#include "scenes/scenes.h"

TrackTable BackgroundTrack;
TrackTable SetupTrack;
TrackTable RenderTrack;
TrackTable OverlayTrack1;
TrackTable OverlayTrack2;
TrackTable AfterSwapTrack;
int32_t SceneId = 0;

void NoOpScene() {}

namespace {

constexpr int32_t kBeatFirst = 6849;
constexpr int32_t kBeatLast = 121813;

struct Triplet {
  SceneProc setup;
  SceneProc render;
  SceneProc afterSwap;
};

constexpr Triplet kOpening{OpeningSetup, OpeningRender, OpeningAfterSwap};
constexpr Triplet kTube{TubeSetup, TubeRender, TubeAfterSwap};
constexpr Triplet kStream{StreamSetup, StreamRender, StreamAfterSwap};
constexpr Triplet kMosaic{MosaicSetup, MosaicRender, MosaicAfterSwap};
constexpr Triplet kFlyover{FlyoverSetup, FlyoverRender, FlyoverAfterSwap};
constexpr Triplet kPlasma{PlasmaSetup, PlasmaRender, PlasmaAfterSwap};
constexpr Triplet kSwarm{SwarmSetup, SwarmRender, UpdateSceneAngles};
constexpr Triplet kBlob{BlobSetup, BlobRender, BlobAfterSwap};
constexpr Triplet kBeams{BeamsSetup, BeamsRender, BeamsAfterSwap};
constexpr Triplet kGreetings1{GreetingsSetup, GreetingsRender1, GreetingsAfterSwap};
constexpr Triplet kGreetings2{GreetingsSetup, GreetingsRender2, GreetingsAfterSwap};
constexpr Triplet kCredits1{CreditsSetup, CreditsRender1, CreditsAfterSwap};
constexpr Triplet kCredits2{CreditsSetup, CreditsRender2, CreditsAfterSwap};

struct Segment {
  int32_t start;
  int32_t end;
  Triplet fixed;  // the triplet of the fixed schedule
  bool random;    // drawn from the choice lists by the random schedule
};

// The nineteen segments in time order; each ends where the next starts.
constexpr Segment kSegments[] = {
    {0, 20369, kOpening, false},
    {20369, 25016, kTube, true},
    {25016, 27130, kSwarm, false},
    {27130, 37260, kStream, true},
    {37260, 47408, kMosaic, true},
    {47408, 54175, kFlyover, true},
    {54175, 64722, kSwarm, true},
    {64722, 74448, kPlasma, true},
    {74448, 81235, kTube, true},
    {81235, 93036, kBlob, true},
    {93036, 94749, kSwarm, false},
    {94749, 101492, kBeams, true},
    {101492, 108230, kSwarm, true},
    {108230, 115423, kFlyover, true},
    {115423, 121813, kPlasma, true},
    {121813, 130218, kGreetings1, false},
    {130218, 136132, kGreetings2, false},
    {136132, 146028, kCredits1, false},
    {146028, kTimelineLast, kCredits2, false},
};

// Both schedules start here: every table covered, the beat background in its
// window and the two overlays throughout, the three scene tracks empty.
void ResetTracksToBackgroundAndOverlays() {
  BackgroundTrack.Fill(0, kTimelineLast, NoOpScene);
  BackgroundTrack.Fill(kBeatFirst, kBeatLast, BeatBackground);
  OverlayTrack1.Fill(0, kTimelineLast, DirtOverlay);
  OverlayTrack2.Fill(0, kTimelineLast, BugOverlay);
  SetupTrack.Fill(0, kTimelineLast, NoOpScene);
  RenderTrack.Fill(0, kTimelineLast, NoOpScene);
  AfterSwapTrack.Fill(0, kTimelineLast, NoOpScene);
}

// Setup on the first 101 entries, render and after-swap on start..end-1; the
// last segment also owns the table's last entry.
void WriteSegment(const Segment& segment, const Triplet& scene) {
  const int32_t last = segment.end == kTimelineLast ? kTimelineLast : segment.end - 1;
  SetupTrack.Fill(segment.start, segment.start + kSetupEntries - 1, scene.setup);
  RenderTrack.Fill(segment.start, last, scene.render);
  AfterSwapTrack.Fill(segment.start, last, scene.afterSwap);
}

}  // namespace

static_assert(std::size(kSegments) == kSegmentCount);

int32_t SegmentStartMs(int segment) {
  return kSegments[segment].start;
}

void BuildFixedSchedule() {
  ResetTracksToBackgroundAndOverlays();
  for (const Segment& segment : kSegments) WriteSegment(segment, segment.fixed);
  SceneId = 0;
}

void BuildRandomSchedule() {
  // Choice lists, 1-based as the draw k = RandomInt(8) + 1 indexes them.
  const SceneProc setups[9] = {nullptr,     TubeSetup,  StreamSetup, MosaicSetup, FlyoverSetup,
                               PlasmaSetup, SwarmSetup, BlobSetup,   BeamsSetup};
  const SceneProc renders[9] = {nullptr,      TubeRender,    StreamRender,
                                MosaicRender, FlyoverRender, PlasmaRender,
                                SwarmRender,  BlobRender,    BeamsRender};
  const SceneProc afterSwaps[9] = {nullptr,           TubeAfterSwap,    StreamAfterSwap,
                                   MosaicAfterSwap,   FlyoverAfterSwap, PlasmaAfterSwap,
                                   UpdateSceneAngles, BlobAfterSwap,    BeamsAfterSwap};
  ResetTracksToBackgroundAndOverlays();
  int previous = 0;  // k of the most recent random segment; 0 before the first
  for (const Segment& segment : kSegments) {
    if (!segment.random) {
      WriteSegment(segment, segment.fixed);
      continue;
    }
    int k = RandomInt(8) + 1;
    while (previous != 0 && k == previous) k = RandomInt(8) + 1;
    previous = k;
    WriteSegment(segment, {setups[k], renders[k], afterSwaps[k]});
  }
  SceneId = 0;
}
