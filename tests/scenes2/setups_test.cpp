// What every scene setup of this group shares: the once-guard, the default
// view, the overlay modes it sets.
#include "scene_world.h"

namespace {

struct SetupCase {
  const char* scene;
  SceneProc setup;
  int32_t id;
  int32_t dirtMode;
  int32_t bugMode;
};

const SetupCase kSetups[] = {
    {"plasma", PlasmaSetup, 50, 99, 2},       {"swarm", SwarmSetup, 60, 0, 0},
    {"blob", BlobSetup, 70, 99, 99},          {"beams", BeamsSetup, 80, 1, 99},
    {"greetings", GreetingsSetup, 980, 0, 0}, {"credits", CreditsSetup, 990, 0, 0},
};

class SceneSetups : public SceneWorld {};

TEST_F(SceneSetups, RunOncePerStretchOnTheDefaultView) {
  for (const SetupCase& c : kSetups) {
    SCOPED_TRACE(c.scene);
    SceneId = 1;  // another scene ran before
    MainCamera->Set(9, 9, 9, 0, 0, 0, 0, 0, 1);
    RecordingGl::Clear();
    c.setup();

    EXPECT_EQ(SceneId, c.id);
    EXPECT_EQ(DirtState.Mode, c.dirtMode);
    EXPECT_EQ(BugState.Mode, c.bugMode);
    ExpectDefaultView();
    // The view is applied, not only stored: the look-at reaches GL.
    const auto lookAt = RecordingGl::Calls("gluLookAt");
    ASSERT_EQ(lookAt.size(), 1u);
    EXPECT_EQ(lookAt[0].ToString(), CallText("gluLookAt", {0, 0, 0, 0, 0, -1, 0, 1, 0}));

    // The following frames of the same stretch: nothing at all happens.
    DirtState.Mode = BugState.Mode = 4;
    MainCamera->Set(9, 9, 9, 0, 0, 0, 0, 0, 1);
    RecordingGl::Clear();
    SeedRandom(kSeed);
    c.setup();
    EXPECT_TRUE(RecordingGl::Log().empty());
    EXPECT_EQ(DirtState.Mode, 4);
    EXPECT_EQ(BugState.Mode, 4);
    EXPECT_EQ(MainCamera->Eye[0], 9);
    const int next = RandomInt(1 << 30);
    SeedRandom(kSeed);
    EXPECT_EQ(next, RandomInt(1 << 30)) << "a guarded setup drew random numbers";
  }
}

}  // namespace
