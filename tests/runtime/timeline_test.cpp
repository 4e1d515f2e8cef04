/*
 * Tests how the track tables are built and read: the fixed schedule's segment boundaries, the
 * random schedule's draws for each seed, lookups past either end, scene naming, the once-per-scene
 * guard and the random generator itself. The tracks, SceneId and the random state are globals, so
 * each test builds the schedule it reads before checking it. Random tests run over a range of
 * seeds and trace the seed, so any failure can be replayed from SeedRandom with that value.
 */
#include "runtime/timeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <vector>

#include "scenes/scenes.h"
#include "show/random.h"

namespace {

// One row of the three procedures expected at a millisecond; the choice table below reuses it with
// the time left at 0.
struct Expected {
  int32_t ms;
  SceneProc setup;
  SceneProc render;
  SceneProc afterSwap;
};

// Boundaries of the fixed schedule: the first and the last millisecond of the
// setup window and the segment's last entry, where the next one takes over.
const Expected kFixedCases[] = {
    {0, OpeningSetup, OpeningRender, OpeningAfterSwap},
    {100, OpeningSetup, OpeningRender, OpeningAfterSwap},
    {101, NoOpScene, OpeningRender, OpeningAfterSwap},
    {20368, NoOpScene, OpeningRender, OpeningAfterSwap},
    {20369, TubeSetup, TubeRender, TubeAfterSwap},
    {20469, TubeSetup, TubeRender, TubeAfterSwap},
    {20470, NoOpScene, TubeRender, TubeAfterSwap},
    {25016, SwarmSetup, SwarmRender, UpdateSceneAngles},
    {27130, StreamSetup, StreamRender, StreamAfterSwap},
    {37260, MosaicSetup, MosaicRender, MosaicAfterSwap},
    {47408, FlyoverSetup, FlyoverRender, FlyoverAfterSwap},
    {54175, SwarmSetup, SwarmRender, UpdateSceneAngles},
    {64722, PlasmaSetup, PlasmaRender, PlasmaAfterSwap},
    {74448, TubeSetup, TubeRender, TubeAfterSwap},
    {81235, BlobSetup, BlobRender, BlobAfterSwap},
    {93036, SwarmSetup, SwarmRender, UpdateSceneAngles},
    {94749, BeamsSetup, BeamsRender, BeamsAfterSwap},
    {101492, SwarmSetup, SwarmRender, UpdateSceneAngles},
    {108230, FlyoverSetup, FlyoverRender, FlyoverAfterSwap},
    {115423, PlasmaSetup, PlasmaRender, PlasmaAfterSwap},
    {121812, NoOpScene, PlasmaRender, PlasmaAfterSwap},
    {121813, GreetingsSetup, GreetingsRender1, GreetingsAfterSwap},
    {130218, GreetingsSetup, GreetingsRender2, GreetingsAfterSwap},
    {136132, CreditsSetup, CreditsRender1, CreditsAfterSwap},
    {146027, NoOpScene, CreditsRender1, CreditsAfterSwap},
    {146028, CreditsSetup, CreditsRender2, CreditsAfterSwap},
    {155920, NoOpScene, CreditsRender2, CreditsAfterSwap},
};

TEST(FixedSchedule, SegmentBoundaries) {
  // A value other than 0 first, so the build's reset to 0 is seen.
  SceneId = 77;
  BuildFixedSchedule();
  EXPECT_EQ(SceneId, 0);
  for (const Expected& c : kFixedCases) {
    SCOPED_TRACE(c.ms);
    // The setup covers 101 entries from each start: 0 through 100 run OpeningSetup and 101 runs
    // NoOpScene while the render carries on.
    EXPECT_EQ(SetupTrack.At(c.ms), c.setup);
    EXPECT_EQ(RenderTrack.At(c.ms), c.render);
    EXPECT_EQ(AfterSwapTrack.At(c.ms), c.afterSwap);
  }
}

TEST(FixedSchedule, AlwaysOnTracks) {
  BuildFixedSchedule();
  const struct {
    int32_t ms;
    SceneProc background;
  } cases[] = {{0, NoOpScene},           {6848, NoOpScene},   {6849, BeatBackground},
               {121813, BeatBackground}, {121814, NoOpScene}, {155920, NoOpScene}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ms);
    // The beat background runs from 6849 through 121813 inclusive; the two overlays are the same
    // at every checked time.
    EXPECT_EQ(BackgroundTrack.At(c.ms), c.background);
    EXPECT_EQ(OverlayTrack1.At(c.ms), DirtOverlay);
    EXPECT_EQ(OverlayTrack2.At(c.ms), BugOverlay);
  }
}

TEST(FixedSchedule, TwoBuildsAreIdentical) {
  BuildFixedSchedule();
  std::vector<SceneProc> first(std::begin(RenderTrack.Entries), std::end(RenderTrack.Entries));
  // A seed between two builds would change a schedule that drew anything, so identical tables show
  // the fixed one draws nothing.
  SeedRandom(99);  // the fixed schedule draws nothing
  BuildFixedSchedule();
  EXPECT_TRUE(std::equal(first.begin(), first.end(), std::begin(RenderTrack.Entries)));
}

TEST(TrackTable, PositionsOutsideTheTableUseItsEnds) {
  BuildFixedSchedule();
  // Negative times, down to INT32_MIN, give the first entry and times past the table, up to
  // INT32_MAX, give the last.
  EXPECT_EQ(RenderTrack.At(-5), OpeningRender);
  EXPECT_EQ(RenderTrack.At(155921), CreditsRender2);
  EXPECT_EQ(RenderTrack.At(INT32_MAX), CreditsRender2);
  EXPECT_EQ(RenderTrack.At(INT32_MIN), OpeningRender);
}

// Segment starts and whether the random schedule draws them.
const struct {
  int32_t start;
  // False for segments that keep their fixed scene in both schedules.
  bool random;
} kSegments[] = {{0, false},      {20369, true},   {25016, false},  {27130, true},  {37260, true},
                 {47408, true},   {54175, true},   {64722, true},   {74448, true},  {81235, true},
                 {93036, false},  {94749, true},   {101492, true},  {108230, true}, {115423, true},
                 {121813, false}, {130218, false}, {136132, false}, {146028, false}};

// The eight scenes a random segment can draw, in the order whose position plus one ChoiceOf
// returns.
const SceneProc kChoiceRenders[] = {TubeRender,   StreamRender, MosaicRender, FlyoverRender,
                                    PlasmaRender, SwarmRender,  BlobRender,   BeamsRender};

int ChoiceOf(SceneProc render) {
  for (int k = 0; k < 8; ++k) {
    if (kChoiceRenders[k] == render) return k + 1;
  }
  // 0 marks a render that is none of the choices.
  return 0;
}

TEST(RandomSchedule, KeepsFixedSegmentsAndNeverRepeatsADraw) {
  BuildFixedSchedule();
  // Indexed by millisecond, so the fixed render at a segment's start is fixedRender[start].
  std::vector<SceneProc> fixedRender(std::begin(RenderTrack.Entries),
                                     std::end(RenderTrack.Entries));
  std::set<int> secondSegmentChoices;
  for (uint64_t seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE(seed);
    SeedRandom(seed);
    SceneId = 5;
    BuildRandomSchedule();
    ASSERT_EQ(SceneId, 0);
    // Reset per seed but not by fixed segments, so two random segments with a fixed one between
    // them, as at 81235 and 94749, must also differ.
    int previous = 0;
    for (const auto& segment : kSegments) {
      const SceneProc render = RenderTrack.At(segment.start);
      if (!segment.random) {
        EXPECT_EQ(render, fixedRender[segment.start]);
        continue;
      }
      const int k = ChoiceOf(render);
      ASSERT_NE(k, 0) << "segment at " << segment.start;
      EXPECT_NE(k, previous) << "segment at " << segment.start;
      previous = k;
      // Over 300 seeds the second segment must show all eight choices.
      if (segment.start == 20369) secondSegmentChoices.insert(k);
    }
  }
  // The first random draw is used as it comes: every choice shows up there,
  // the swarm (also the fixed neighbour at 25016) included.
  EXPECT_EQ(secondSegmentChoices.size(), 8u);
}

TEST(RandomSchedule, EachSetupCoversExactlyItsFirst101Entries) {
  // No fixed build first: the random build alone must fill every setup window.
  SeedRandom(7);
  BuildRandomSchedule();
  for (const auto& segment : kSegments) {
    SCOPED_TRACE(segment.start);
    const SceneProc setup = SetupTrack.At(segment.start);
    EXPECT_NE(setup, NoOpScene);
    EXPECT_EQ(SetupTrack.At(segment.start + 100), setup);
    // Start plus 101 is the first entry past the window, and the entry before a start belongs to
    // the previous segment's tail.
    EXPECT_EQ(SetupTrack.At(segment.start + 101), NoOpScene);
    if (segment.start > 0) {
      EXPECT_EQ(SetupTrack.At(segment.start - 1), NoOpScene);
    }
  }
}

// Each choice's three procedures: a random segment must take all three from
// the scene its render belongs to.
const Expected kChoiceScenes[] = {
    {0, TubeSetup, TubeRender, TubeAfterSwap},
    {0, StreamSetup, StreamRender, StreamAfterSwap},
    {0, MosaicSetup, MosaicRender, MosaicAfterSwap},
    {0, FlyoverSetup, FlyoverRender, FlyoverAfterSwap},
    {0, PlasmaSetup, PlasmaRender, PlasmaAfterSwap},
    {0, SwarmSetup, SwarmRender, UpdateSceneAngles},
    {0, BlobSetup, BlobRender, BlobAfterSwap},
    {0, BeamsSetup, BeamsRender, BeamsAfterSwap},
};

TEST(RandomSchedule, EverySegmentsSetupAndAfterSwapBelongToTheSceneOfItsRender) {
  std::set<SceneProc> rendersSeen;
  for (uint64_t seed = 1; seed <= 40; ++seed) {
    SeedRandom(seed);
    BuildRandomSchedule();
    for (size_t s = 0; s < std::size(kSegments); ++s) {
      if (!kSegments[s].random) continue;
      const int32_t first = kSegments[s].start;
      // kSegments[s + 1] always exists here because the last segment, at 146028, is fixed.
      const int32_t last = kSegments[s + 1].start - 1;  // no random segment is the last one
      SCOPED_TRACE(testing::Message() << "seed " << seed << ", segment at " << first);
      const SceneProc render = RenderTrack.At(first);
      const auto scene = std::find_if(std::begin(kChoiceScenes), std::end(kChoiceScenes),
                                      [&](const Expected& c) { return c.render == render; });
      ASSERT_NE(scene, std::end(kChoiceScenes));
      rendersSeen.insert(render);
      EXPECT_EQ(SetupTrack.At(first), scene->setup);
      // The first and last setup entries, and the after-swap at both ends of the segment, must all
      // come from the same scene as its render.
      EXPECT_EQ(SetupTrack.At(first + kSetupEntries - 1), scene->setup);
      EXPECT_EQ(RenderTrack.At(last), render);
      EXPECT_EQ(AfterSwapTrack.At(first), scene->afterSwap);
      EXPECT_EQ(AfterSwapTrack.At(last), scene->afterSwap);
    }
  }
  // Over 40 seeds every one of the eight choices is drawn somewhere.
  EXPECT_EQ(rendersSeen.size(), std::size(kChoiceScenes));
}

// The scene each schedule plays on a segment, as the web page's seek bar
// names it, read back from the built tables.
const struct {
  SceneProc render;
  const char* name;
} kNamedRenders[] = {
    {OpeningRender, "Opening"},      {TubeRender, "Tube"},
    {StreamRender, "Stream"},        {MosaicRender, "Mosaic"},
    {FlyoverRender, "Flyover"},      {PlasmaRender, "Plasma"},
    {SwarmRender, "Swarm"},          {BlobRender, "Blob"},
    {BeamsRender, "Beams"},          {GreetingsRender1, "Greetings"},
    {GreetingsRender2, "Greetings"}, {CreditsRender1, "Credits"},
    {CreditsRender2, "Credits"},
};

TEST(ScheduledScene, NamesTheSceneEachScheduleBuiltOnEverySegment) {
  BuildFixedSchedule();
  for (const ShowSegment& segment : kShowSegments) {
    // With the fixed schedule built, each segment reports its fixed scene.
    EXPECT_EQ(ScheduledScene(segment), segment.fixed) << "segment at " << segment.start;
  }
  for (uint64_t seed : {1u, 7u, 23u}) {
    SeedRandom(seed);
    BuildRandomSchedule();
    for (const ShowSegment& segment : kShowSegments) {
      const SceneProc render = RenderTrack.At(segment.start);
      const auto named = std::find_if(std::begin(kNamedRenders), std::end(kNamedRenders),
                                      [&](const auto& row) { return row.render == render; });
      ASSERT_NE(named, std::end(kNamedRenders));
      // For random builds the name must match the render read back from the table at the segment's
      // start.
      EXPECT_STREQ(SceneName(ScheduledScene(segment)), named->name)
          << "seed " << seed << ", segment at " << segment.start;
    }
  }
}

TEST(SceneOnce, RunsOncePerStretchOfItsScene) {
  // Cleared first so that id 10 counts as new.
  SceneId = 0;
  EXPECT_TRUE(TakeSceneOnce(10));
  EXPECT_FALSE(TakeSceneOnce(10));
  EXPECT_TRUE(TakeSceneOnce(20));
  // 10 is taken again once 20 has come between.
  EXPECT_TRUE(TakeSceneOnce(10));
}

TEST(RandomInt, IsUniformOverItsRange) {
  SeedRandom(12345);
  int counts[3] = {};
  constexpr int kDraws = 30000;
  for (int i = 0; i < kDraws; ++i) {
    const int value = RandomInt(3);
    ASSERT_GE(value, 0);
    ASSERT_LT(value, 3);
    ++counts[value];
  }
  // 30000 draws over 3 values give about 10000 each; 400 is the allowed spread.
  for (int count : counts) EXPECT_NEAR(count, kDraws / 3, 400);
  EXPECT_EQ(RandomInt(1), 0);
  // A range of 1, and also of 0, yields 0.
  EXPECT_EQ(RandomInt(0), 0);
}

TEST(RandomState, PutBackReplaysTheDrawsThatFollowedIt) {
  SeedRandom(77);
  for (int i = 0; i < 5; ++i) RandomInt(1000);
  const uint64_t saved = RandomState();
  std::vector<int> first;
  for (int i = 0; i < 20; ++i) first.push_back(RandomInt(1000));
  EXPECT_NE(RandomState(), saved);
  // Seeding with a saved state puts the generator back where it was, so the same 20 draws follow.
  SeedRandom(saved);
  std::vector<int> again;
  for (int i = 0; i < 20; ++i) again.push_back(RandomInt(1000));
  EXPECT_EQ(again, first);
}

}  // namespace
