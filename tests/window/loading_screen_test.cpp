// The loading screen against the recording GL and the fake platform.
#include "runtime/loading_screen.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/brdTexture.h"
#include "engine/gl.h"
#include "hwl/hwl_encoder.h"
#include "platform/fake/fake_platform.h"
#include "platform/fake/recording_gl.h"
#include "scenes/sine_table.h"
#include "show/settings.h"

namespace {

// One expected GL call: its name and its arguments as doubles, compared exactly with what the
// recording GL logged.
struct Expected {
  std::string name;
  std::vector<double> args;
};

// Compares want against log starting at index from. Its ASSERT ends only this helper, so the
// calling test still runs its later checks.
void ExpectCalls(const std::vector<GlCall>& log, size_t from, const std::vector<Expected>& want) {
  // For example, from 0 with 15 wanted calls needs at least 15 logged calls.
  ASSERT_GE(log.size(), from + want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    const GlCall& got = log[from + i];
    EXPECT_EQ(got.name, want[i].name) << "call " << from + i << ": " << got.ToString();
    EXPECT_EQ(got.args, want[i].args) << "call " << from + i << ": " << got.ToString();
  }
}

class LoadingScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The recording GL is installed before anything draws, so every GL call lands in the log.
    // SetPlatform gives the code under test the fake platform.
    RecordingGl::Install();
    SetPlatform(&platform);
  }
  void TearDown() override {
    SetPlatform(nullptr);
    // Several tests change the screen size in the global settings, so they are put back here.
    ProductionSettings = kDefaultSettings;
  }
  FakePlatform platform;
};

// A working directory with a 4 x 4 grey data/loading.hwl; the previous one is
// restored at the end.
class FixtureDirectory {
 public:
  // The process id in the directory name keeps test processes that run at the same time apart.
  FixtureDirectory() {
    root_ = std::filesystem::temp_directory_path() /
            ("quillhaven-loading-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root_ / "data");
    const int32_t ints[16] = {};
    const double table[2] = {1, 1};
    EXPECT_TRUE(WriteHwlFile((root_ / "data/loading.hwl").string(), ints, nullptr, nullptr, 4, 4, 8,
                             0, table, nullptr, nullptr, 8, 8, 8));
    // The old directory is saved before the change, so the destructor can return to it.
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(root_);
  }
  // The directory is changed back first because root_ is still the current directory until then,
  // and only then is root_ removed.
  ~FixtureDirectory() {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(root_);
  }

 private:
  std::filesystem::path root_, previous_;
};

TEST_F(LoadingScreenTest, InitSetsTheBaseStateInOrderThenLoadsThePicture) {
  FixtureDirectory directory;
  // Every resolution of the dialog is 4:3: the picture keeps its proportions.
  const int resolutions[][2] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 960}};
  for (const auto& size : resolutions) {
    SCOPED_TRACE(size[0]);
    // Clearing makes this Init's first call index 0 of the log, which is where ExpectCalls starts.
    RecordingGl::Clear();
    ProductionSettings.ScreenWidth = size[0];
    ProductionSettings.ScreenHeight = size[1];
    LoadingScreenInit();
    const std::vector<GlCall>& log = RecordingGl::Log();
    // The aspect is 4.0 / 3.0 for every size: 640/480, 800/600, 1024/768 and 1280/960 all reduce
    // to 4:3.
    ExpectCalls(log, 0,
                {{"glViewport", {0, 0, double(size[0]), double(size[1])}},
                 {"glMatrixMode", {GL_PROJECTION}},
                 {"glLoadIdentity", {}},
                 {"gluPerspective", {45, 4.0 / 3.0, 0.1, 100}},
                 {"glMatrixMode", {GL_MODELVIEW}},
                 {"glLoadIdentity", {}},
                 {"glShadeModel", {GL_SMOOTH}},
                 {"glClearColor", {0, 0, 0, 1}},
                 {"glClearDepth", {1}},
                 {"glDepthFunc", {GL_LEQUAL}},
                 {"glHint", {GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST}},
                 {"glColor4f", {1, 1, 1, 0.5}},
                 {"glBlendFunc", {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}},
                 {"glEnable", {GL_BLEND}},
                 {"glDisable", {GL_DEPTH_TEST}}});
    // Then the picture: 3 components, not mipmapped, a texture of its own.
    ASSERT_NE(TexLoading, nullptr);
    // Matches the 4 x 4 file written by FixtureDirectory.
    EXPECT_EQ(TexLoading->Image.Width, 4);
    EXPECT_EQ(TexLoading->Image.Components, 3);
    EXPECT_FALSE(TexLoading->Mipmapped);
    EXPECT_NE(TexLoading->TextureId, 0u);
    EXPECT_TRUE(RecordingGl::Calls("gluBuild2DMipmaps").empty());
    // Exactly one glGenTextures, so each Init makes one new texture name.
    ASSERT_EQ(RecordingGl::Calls("glGenTextures").size(), 1u);

    // The name is taken before freeing, because FreeLoadingPicture sets TexLoading to null.
    const GLuint name = TexLoading->TextureId;
    RecordingGl::Clear();
    FreeLoadingPicture();
    EXPECT_EQ(TexLoading, nullptr);
    const std::vector<GlCall> deleted = RecordingGl::Calls("glDeleteTextures");
    ASSERT_EQ(deleted.size(), 1u);
    // Checks that the last argument of the logged delete is the name Init generated.
    EXPECT_EQ(deleted[0].args.back(), name);
  }
}

TEST_F(LoadingScreenTest, ProgressDrawsPictureThenBarToTheFractionThenSwaps) {
  // A stack texture with a known name stands in for a loaded one. TexLoading points at it, so the
  // pointer is reset at the end.
  Texture picture{};
  picture.TextureId = 7;
  TexLoading = &picture;
  size_t callsAtSwap = 0;
  // Stores the log size at the moment of the swap, to prove that all drawing came before it.
  platform.onSwap = [&] { callsAtSwap = RecordingGl::Log().size(); };

  const struct {
    double fraction;
    double barRight;
  } cases[] = {{0.0, -1.0}, {0.1, -0.8f}, {0.5, 0.0}, {1.0, 1.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fraction);
    RecordingGl::Clear();
    // Cleared so that only this frame's swap is in the event list.
    platform.events.clear();
    ShowProgress(c.fraction);
    const std::vector<GlCall>& log = RecordingGl::Log();
    const double x = c.barRight;
    ExpectCalls(log, 0,
                {{"glClear", {GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT}},
                 {"glLoadIdentity", {}},
                 {"glTranslatef", {0, -0.3f, -4}},
                 {"glColor4f", {1, 1, 1, 1}},
                 {"glEnable", {GL_TEXTURE_2D}},
                 {"glBindTexture", {GL_TEXTURE_2D, 7}},
                 {"glBegin", {GL_QUADS}},
                 {"glNormal3f", {0, 0, 1}},
                 {"glTexCoord2f", {0, 1}},
                 {"glVertex3f", {-1, -1, 0}},
                 {"glTexCoord2f", {1, 1}},
                 {"glVertex3f", {1, -1, 0}},
                 {"glTexCoord2f", {1, 0}},
                 {"glVertex3f", {1, 1, 0}},
                 {"glTexCoord2f", {0, 0}},
                 {"glVertex3f", {-1, 1, 0}},
                 {"glEnd", {}},
                 {"glDisable", {GL_TEXTURE_2D}},
                 {"glBegin", {GL_QUADS}},
                 {"glNormal3f", {0, 0, 1}},
                 {"glVertex3f", {-1, -0.75f, 0.1f}},
                 {"glVertex3f", {x, -0.75f, 0.1f}},
                 {"glVertex3f", {x, -0.65f, 0.1f}},
                 {"glVertex3f", {-1, -0.65f, 0.1f}},
                 {"glEnd", {}}});
    // 17 calls for the picture plus 8 for the bar.
    EXPECT_EQ(log.size(), 25u) << "nothing drawn beyond picture and bar";
    EXPECT_EQ(platform.events, std::vector<std::string>{"swap"});
    EXPECT_EQ(callsAtSwap, log.size()) << "the swap comes after the whole frame";
  }
  // Clears the global so it no longer points at the stack texture.
  TexLoading = nullptr;
}

TEST(SineTable, HoldsSinesOfWholeDegreesTimes1024TruncatedTowardZero) {
  BuildSineTable();
  // 30: sin is just below 0.5, so 511.
  const int cases[][2] = {{0, 0},   {1, 17},    {30, 511},    {45, 724},  {90, 1024},
                          {180, 0}, {181, -17}, {270, -1024}, {359, -17}, {360, 0}};
  // The table is indexed by whole degrees from 0 to 360, and both ends hold 0.
  for (const auto& c : cases) EXPECT_EQ(SineTable[c[0]], c[1]) << "degree " << c[0];
}

}  // namespace
