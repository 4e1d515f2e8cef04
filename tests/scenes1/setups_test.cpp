// Every setup of these scenes: its once-guard id, the overlay modes it sets and
// whether it puts the camera on the default view.
#include "scene_world.h"

namespace {

struct SetupCase {
  const char* name;
  void (*setup)();
  int32_t id;
  int dirtMode;
  int bugMode;
  bool appliesDefaultView;
};

const SetupCase kSetups[] = {
    {"Opening", OpeningSetup, 1, 0, 0, true},   {"Tube", TubeSetup, 10, 3, 99, true},
    {"Stream", StreamSetup, 20, 1, 4, true},    {"Mosaic", MosaicSetup, 30, 4, 4, true},
    {"Flyover", FlyoverSetup, 40, 1, 0, false},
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
    ExpectCallsAt(RecordingGl::Log(), 0, DefaultViewCalls());
    EXPECT_EQ(MainCamera->Center[2], -1);
  } else {
    EXPECT_TRUE(RecordingGl::Log().empty());
    EXPECT_EQ(MainCamera->Center[2], 6) << "this setup leaves the camera to its render";
  }

  // Later frames of the same stretch do nothing: no calls, no draws, and a
  // mode a scene changed meanwhile stays.
  RecordingGl::Clear();
  DirtState.Mode = 2;
  SeedRandom(kSeed);
  c.setup();
  c.setup();
  const int probe = RandomInt(1 << 30);
  SeedRandom(kSeed);
  EXPECT_EQ(probe, RandomInt(1 << 30));
  EXPECT_TRUE(RecordingGl::Log().empty());
  EXPECT_EQ(DirtState.Mode, 2);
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
