// The startup up to the first show frame against the fake platform and the
// recording GL: the loading frames in their order, the start at a moment, the
// window failures and the report a fatal error leaves behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/brdTexture.h"
#include "engine/brdWinAPI.h"
#include "engine/mp3_decode.h"
#include "engine/music.h"
#include "hwl/hwl_encoder.h"
#include "platform/fake/fake_platform.h"
#include "platform/fake/recording_gl.h"
#include "runtime/loading_screen.h"
#include "runtime/production.h"
#include "show/settings.h"
#include "tests/music/mp3_fixtures.h"
#include "tests/support/platform_limits.h"
#include "tests/support/start_moment_variable.h"

namespace {

const char* const kPictures[] = {
    "loading",     "heightmap",   "picture00", "picture001", "picture002", "picture01",
    "picture02",   "picture03",   "noise01",   "flare",      "credits01",  "credits02",
    "greetings01", "greetings02", "black",     "bug01",      "bug02",      "bug03",
    "bug04",       "dirt01",      "dirt02",    "dirt03",     "dirt04"};

// A scratch working directory, optionally with every picture of the show as
// a flat 32 x 32 grey HWL file; the previous directory comes back at the end.
class ScratchDirectory {
 public:
  explicit ScratchDirectory(bool withPictures) {
    root_ = std::filesystem::temp_directory_path() /
            ("quillhaven-startup-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "data");
    if (withPictures) {
      const std::vector<int32_t> ints(32 * 32, 0);
      const double table[2] = {1, 1};
      for (const char* name : kPictures) {
        const std::string file = (root_ / "data" / (std::string(name) + ".hwl")).string();
        EXPECT_TRUE(WriteHwlFile(file, ints.data(), nullptr, nullptr, 32, 32, 8, 0, table, nullptr,
                                 nullptr, 8, 8, 8));
      }
    }
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(root_);
  }
  ~ScratchDirectory() {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(root_);
  }

 private:
  std::filesystem::path root_, previous_;
};

class StartupSequenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RecordingGl::Install();
    SetPlatform(&platform);
    ProductionSettings = kDefaultSettings;
  }
  void TearDown() override {
    SetPlatform(nullptr);
    ProductionSettings = kDefaultSettings;
  }
  FakePlatform platform;
};

TEST_F(StartupSequenceTest, LoadingShowsNineProgressFramesThenFreesTheLoadingPicture) {
  ScratchDirectory directory(true);
  ProductionSettings.Fullscreen = false;
  ProductionSettings.ScreenWidth = 640;
  ProductionSettings.ScreenHeight = 480;
  // The bar's right end at each swap: the frame's last quad, whose first
  // vertex is the bar's fixed left end, gives it as its second vertex.
  std::vector<double> barAtSwap;
  std::vector<size_t> logSizeAtSwap;
  platform.onSwap = [&] {
    const std::vector<GlCall>& log = RecordingGl::Log();
    logSizeAtSwap.push_back(log.size());
    const size_t n = log.size();
    if (n >= 5 && log[n - 1].name == "glEnd" &&
        log[n - 5].ToString() == GlCall{"glVertex3f", {-1, -0.75f, 0.1f}}.ToString()) {
      barAtSwap.push_back(log[n - 4].args[0]);
    } else {
      barAtSwap.push_back(99);  // a swap that does not end on the bar
    }
  };

  Running = false;
  LoadShow();
  EXPECT_TRUE(Running) << "the window is open";

  ASSERT_GE(platform.events.size(), 1u);
  EXPECT_EQ(platform.events[0], "open 640x480x32 windowed");
  // The loading screen sets its state before anything else is drawn.
  const std::vector<GlCall>& log = RecordingGl::Log();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log[0].ToString(), "glViewport(0, 0, 640, 480)");

  const double fractions[] = {0.1, 0.2, 0.3, 0.4, 0.5, 0.7, 0.8, 0.9, 1.0};
  std::vector<double> expected;
  for (double f : fractions) expected.push_back(static_cast<float>(f * 2 - 1));
  EXPECT_EQ(barAtSwap, expected) << "0.6 is never shown";

  // The loading picture was the first texture made, and it goes after the
  // last loading frame, not before.
  EXPECT_EQ(TexLoading, nullptr);
  size_t deletedAt = 0;
  for (size_t i = 0; i < log.size(); ++i) {
    if (log[i].name == "glDeleteTextures" && log[i].args.back() == 1) deletedAt = i;
  }
  ASSERT_EQ(logSizeAtSwap.size(), 9u);
  EXPECT_GT(deletedAt, logSizeAtSwap.back() - 1);

  UnloadShow();
  EXPECT_EQ(platform.events.back(), "close");
  EXPECT_FALSE(Running);
}

// QUILLHAVEN_FROM: the show seeks while the music is open but silent, then
// the music plays from the moment. The device's first samples are the
// music's at that moment, and it never has anything to drop before the first
// frame: what it would drop is music played during the seek, heard again
// after it.
TEST_F(StartupSequenceTest, AStartMomentPlaysTheMusicFromThereWithNothingHeardTwice) {
  ScratchDirectory directory(true);
  // The tone the music tests make (under Wine, copied from their Linux run).
  const std::string tone = mp3_fixtures::ToneMp3(
      std::filesystem::path(QUILLHAVEN_BINARY_DIR) / "music_fixtures", {215, 2.0});
  ASSERT_FALSE(tone.empty());
  std::filesystem::copy_file(tone, "data/raredaz.mp3");
  constexpr int32_t kFromMs = 1500;
  constexpr int kPulled = 4410;
  SetStartMoment("1500");
  platform.onDialog = [] {
    ProductionSettings.Fullscreen = false;
    ProductionSettings.MusicOn = true;
  };
  std::vector<std::string> eventsBeforeFirstFrame;
  std::vector<int16_t> heard(2 * kPulled), music;
  platform.onPump = [&] {
    if (!platform.audioSource || !eventsBeforeFirstFrame.empty()) return;
    eventsBeforeFirstFrame = platform.events;
    platform.audioSource->Render(heard.data(), kPulled);
    const int16_t* from = MusicSamples().samples.data() + 2 * (kFromMs * 44100 / 1000);
    music.assign(from, from + 2 * kPulled);
    platform.quitAsked = true;
  };

  EXPECT_EQ(RunProduction(), 0);
  SetStartMoment(nullptr);

  ASSERT_FALSE(eventsBeforeFirstFrame.empty()) << "no show frame";
  EXPECT_EQ(std::count(eventsBeforeFirstFrame.begin(), eventsBeforeFirstFrame.end(), "audio 44100"),
            1);
  EXPECT_EQ(std::count(eventsBeforeFirstFrame.begin(), eventsBeforeFirstFrame.end(), "audio flush"),
            0)
      << "the device dropped music played before the first frame";
  EXPECT_TRUE(heard == music) << "the first samples heard are not the music's at " << kFromMs
                              << " ms";
}

std::string ReadFile(const char* name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_F(StartupSequenceTest, EveryWindowFailureEndsWithItsReportAndStatusOne) {
  SKIP_ON_WINDOWS() << kChildScratchFolder;
  const struct {
    WindowFailure failure;
    const char* message;
  } cases[] = {
      {WindowFailure::RegisterClass, "Could not register brdWindow!"},
      {WindowFailure::DisplayMode, "Screen resolution is not supported by your gfx card!"},
      {WindowFailure::CreateWindow, "Could not create brdWindow!"},
      {WindowFailure::InitGl, "Could not initialise brdWindow!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    ScratchDirectory directory(false);
    // A report from an earlier run is replaced, not added to.
    std::ofstream("error.txt") << "an older report\r\n";
    platform.windowFailure = c.failure;
    EXPECT_EXIT(LoadShow(), ::testing::ExitedWithCode(1), c.message);
    EXPECT_EQ(ReadFile("error.txt"),
              std::string("Sorry, but the following module had something to say:\r\n\r\n"
                          "brdWinAPI\r\n") +
                  c.message + "\r\n");
  }
}

TEST_F(StartupSequenceTest, ADialogThatCannotBeCreatedIsReportedBeforeAnyWindow) {
  SKIP_ON_WINDOWS() << kChildScratchFolder;
  ScratchDirectory directory(false);
  platform.dialogResult = -1;
  // The child's events are lost with it; the report says what happened.
  EXPECT_EXIT(RunProduction(), ::testing::ExitedWithCode(1), "Can`t create startup dialog");
  EXPECT_EQ(ReadFile("error.txt"),
            "Sorry, but the following module had something to say:\r\n\r\n"
            "Startup Dialog\r\nCan`t create startup dialog\r\n");
}

// error.txt taken by a directory cannot be created even by root. The report
// still reaches standard error, the window is still released, and the status
// is one of its own: neither the reported error's 1 nor a missing file's 2.
TEST_F(StartupSequenceTest, AReportThatCannotBeWrittenReleasesTheWindowAndExitsWithThree) {
  const struct {
    const char* name;
    int dialogResult;
    WindowFailure failure;
    const char* module;
    const char* message;
  } cases[] = {
      {"before any window", -1, WindowFailure::None, "Startup Dialog",
       "Can`t create startup dialog"},
      {"fullscreen mode rejected", 0, WindowFailure::DisplayMode, "brdWinAPI",
       "Screen resolution is not supported by your gfx card!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory directory(false);
    std::filesystem::create_directory("error.txt");
    platform.dialogResult = c.dialogResult;
    platform.windowFailure = c.failure;
    // The child's events are lost with it: the release leaves its own line.
    platform.onClose = [] { std::fputs("window released\n", stderr); };
    EXPECT_EXIT(RunProduction(), ::testing::ExitedWithCode(3),
                std::string("had something to say:\n\n") + c.module + "\n" + c.message +
                    "\nerror.txt: could not be written\nwindow released\n");
    EXPECT_TRUE(std::filesystem::is_directory("error.txt"));
  }
}

}  // namespace
