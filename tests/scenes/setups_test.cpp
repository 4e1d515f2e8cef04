// Every scene setup: its once-guard id, the overlay modes it sets and whether
// it puts the camera on the default view.
#include "tests/support/scene_world.h"

namespace {

struct SetupCase {
  const char* name;
  SceneProc setup;
  int32_t id;
  int32_t dirtMode;
  int32_t bugMode;
  bool appliesDefaultView;
};

const SetupCase kSetups[] = {
    {"Opening", OpeningSetup, 1, 0, 0, true},   {"Tube", TubeSetup, 10, 3, 99, true},
    {"Stream", StreamSetup, 20, 1, 4, true},    {"Mosaic", MosaicSetup, 30, 4, 4, true},
    {"Flyover", FlyoverSetup, 40, 1, 0, false}, {"Plasma", PlasmaSetup, 50, 99, 2, true},
    {"Swarm", SwarmSetup, 60, 0, 0, true},      {"Blob", BlobSetup, 70, 99, 99, true},
    {"Beams", BeamsSetup, 80, 1, 99, true},     {"Greetings", GreetingsSetup, 980, 0, 0, true},
    {"Credits", CreditsSetup, 990, 0, 0, true},
};

class SetupTest : public SceneWorld, public ::testing::WithParamInterface<SetupCase> {};

TEST_P(SetupTest, RunsOncePerStretchAndSetsBothModes) {
  const SetupCase& c = GetParam();
  DirtState.Mode = 2;
  BugState.Mode = 2;
  MainCamera->Set(1, 2, 3, 4, 5, 6, 7, 8, 9);

  c.setup();
  EXPECT_EQ(SceneId, c.id);
  EXPECT_EQ(DirtState.Mode, c.dirtMode);
  EXPECT_EQ(BugState.Mode, c.bugMode);
  if (c.appliesDefaultView) {
    // The view is applied, not only stored: the look-at reaches GL.
    ExpectCallsAt(RecordingGl::Log(), 0, DefaultViewCalls());
    EXPECT_EQ(RecordingGl::Calls("gluLookAt").size(), 1u);
    ExpectDefaultView();
  } else {
    EXPECT_TRUE(RecordingGl::Log().empty());
    EXPECT_EQ(MainCamera->Center[2], 6) << "this setup leaves the camera to its render";
  }

  // Later frames of the same stretch do nothing: no calls, no draws, no
  // random numbers, and modes and camera a scene changed meanwhile stay.
  RecordingGl::Clear();
  DirtState.Mode = BugState.Mode = 2;
  MainCamera->Set(1, 2, 3, 4, 5, 6, 7, 8, 9);
  SeedRandom(kSeed);
  c.setup();
  c.setup();
  const int probe = RandomInt(1 << 30);
  SeedRandom(kSeed);
  EXPECT_EQ(probe, RandomInt(1 << 30)) << "a guarded setup drew random numbers";
  EXPECT_TRUE(RecordingGl::Log().empty());
  EXPECT_EQ(DirtState.Mode, 2);
  EXPECT_EQ(BugState.Mode, 2);
  EXPECT_EQ(MainCamera->Eye[0], 1);
  EXPECT_EQ(SceneId, c.id);

  // Another scene in between lets it run again.
  const SetupCase& other = c.id == kSetups[0].id ? kSetups[1] : kSetups[0];
  other.setup();
  EXPECT_EQ(SceneId, other.id);
  c.setup();
  EXPECT_EQ(SceneId, c.id);
  EXPECT_EQ(DirtState.Mode, c.dirtMode);
  EXPECT_EQ(BugState.Mode, c.bugMode);
}

INSTANTIATE_TEST_SUITE_P(Scenes, SetupTest, ::testing::ValuesIn(kSetups),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
