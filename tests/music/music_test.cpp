/*
 * Tests the music layer against a fake platform. It checks the text of error codes outside the
 * table, and that each way opening can fail writes its report and exits with code 1. It covers a
 * silent run timed by the clock, a device run whose audio source the test renders by hand, opening
 * at an offset and jumping, a rejected negative jump, and per-frame calls that allocate nothing.
 * Each test installs the fake before opening. Death tests change into their own folder so the
 * error.txt they write lands there.
 */
#include "engine/music.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "engine/audio_error_text.h"
#include "engine/fsound.h"
#include "engine/spectrum.h"
#include "platform/fake/fake_platform.h"
#include "tests/music/mp3_fixtures.h"
#include "tests/support/allocation_counter.h"

namespace {

using std::chrono::milliseconds;

const std::filesystem::path kFixtures =
    std::filesystem::path(QUILLHAVEN_BINARY_DIR) / "music_fixtures";

// The codes the show reports are checked with their reports below.
TEST(AudioErrorText, CodesOutsideTheTableReadUnknownError) {
  // Negative, just past the table, and the far ends of the int range must all fall back to the
  // same text.
  for (int code : {19, -1, 1000, INT32_MIN}) {
    EXPECT_EQ(AudioErrorText(code), "Unknown error") << "code " << code;
  }
}

struct ReportCase {
  const char* name;
  bool musicOn;
  bool hasDevice;
  int code;  // the sound layer's error code behind the message
  const char* message;
  const char* fileLine;  // what standard error says of the file first, or null
};

class MusicOpenFailure : public testing::TestWithParam<ReportCase> {};

// The file each case opens, relative to the folder the program runs in.
std::string CaseFile(const std::string& name) {
  if (name == "not_mp3") {
    mp3_fixtures::BytesFile(kFixtures, "not_mp3.mp3", std::string(4000, 'x'));
    return (kFixtures / "not_mp3.mp3").string();
  }
  if (name == "no_device") return mp3_fixtures::ToneMp3(kFixtures, {215, 1.0});
  if (name == "folder_in_place") {
    std::filesystem::create_directories(kFixtures / ("report_" + name) / "data/raredaz.mp3");
  }
  return "data/raredaz.mp3";  // the show's name, in a folder without it
}

TEST_P(MusicOpenFailure, EndsTheProcessWithTheReport) {
  // The threadsafe style runs the death test in a freshly started copy of the test binary.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const ReportCase& failure = GetParam();
  EXPECT_EQ(AudioErrorText(failure.code), failure.message);
  const std::filesystem::path folder = kFixtures / ("report_" + std::string(failure.name));
  std::filesystem::create_directories(folder);
  // Cleared first so the read below sees only this run's report.
  std::filesystem::remove(folder / "error.txt");
  const std::string file = CaseFile(failure.name);
  ASSERT_FALSE(file.empty());

  // Reaching exit(0) means no report was made, which fails the exit code check. The stderr pattern
  // is the optional file line, anything, then "FMOD" and the message; for missing_file that is
  // "data/raredaz.mp3: file not found\n.*FMOD\nFile not found".
  EXPECT_EXIT(
      {
        FakePlatform fake;
        fake.hasSoundDevice = failure.hasDevice;
        SetPlatform(&fake);
        std::error_code error;
        std::filesystem::current_path(folder, error);
        if (error) std::abort();
        MusicOpen(file.c_str(), failure.musicOn);
        std::exit(0);  // not reached when the report is made
      },
      testing::ExitedWithCode(1),
      (failure.fileLine ? std::string(failure.fileLine) + "\n.*" : std::string()) + "FMOD\n" +
          failure.message);

  // The report file uses CRLF line ends and names the module as FMOD.
  std::ifstream report(folder / "error.txt", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(report)),
                         std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "Sorry, but the following module had something to say:\r\n\r\nFMOD\r\n" +
                      std::string(failure.message) + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Failures, MusicOpenFailure,
    testing::Values(ReportCase{"missing_file", false, true, FSOUND_ERR_FILE_NOTFOUND,
                               "File not found", "data/raredaz.mp3: file not found"},
                    ReportCase{"missing_file_music_on", true, true, FSOUND_ERR_FILE_NOTFOUND,
                               "File not found", "data/raredaz.mp3: file not found"},
                    ReportCase{"folder_in_place", false, true, FSOUND_ERR_FILE_BAD,
                               "Error loading file", "data/raredaz.mp3: a folder, not a file"},
                    ReportCase{"not_mp3", false, true, FSOUND_ERR_FILE_FORMAT,
                               "Unknown file format", nullptr},
                    ReportCase{"no_device", true, false, FSOUND_ERR_INIT,
                               "Error initializing output device", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

class Music : public testing::Test {
 protected:
  // The platform must be set before MusicOpen; the fixture is a 2 s 215 Hz tone, stereo at 44100
  // Hz.
  void SetUp() override {
    SetPlatform(&fake_);
    file_ = mp3_fixtures::ToneMp3(kFixtures, {215, 2.0});
    ASSERT_FALSE(file_.empty());
  }

  FakePlatform fake_;
  std::string file_;
};

TEST_F(Music, SilentRunGivesTimeAndSpectrumAndNoDevice) {
  MusicOpen(file_.c_str(), false);
  MusicEnableSpectrum();
  MusicPlay();
  // With no device the time runs by the clock, so 300 ms of sleep gives at least 300 and, allowing
  // for scheduling, under 600.
  std::this_thread::sleep_for(milliseconds(300));
  const int32_t time = MusicTime();
  EXPECT_GE(time, 300);
  EXPECT_LT(time, 600);

  // The -7 sentinel shows that only the first 512 values are written, each in [0, 1].
  float destination[600];
  std::fill(std::begin(destination), std::end(destination), -7.0f);
  MusicGetSpectrum(destination);
  EXPECT_EQ(std::max_element(destination, destination + 512) - destination, 5);
  EXPECT_GT(destination[5], 0.9f);
  EXPECT_TRUE(
      std::all_of(destination, destination + 512, [](float m) { return m >= 0 && m <= 1; }));
  EXPECT_TRUE(std::all_of(destination + 512, std::end(destination), [](float v) {
    return v == -7;
  })) << "values beyond 512 were written";
  MusicClose();
  // A silent run opens no device, so the fake records no events.
  EXPECT_TRUE(fake_.events.empty()) << fake_.events.front();
}

// Opened, the music waits silent at 0 for MusicPlay (the show seeks then).
TEST_F(Music, MusicOnPlaysThroughTheDeviceFromPlayAndReleasesIt) {
  MusicOpen(file_.c_str(), true);
  MusicEnableSpectrum();
  ASSERT_NE(fake_.audioSource, nullptr);
  // 4410 frames is 100 ms at 44100 Hz; before MusicPlay the source renders silence and the time
  // stays at 0.
  int16_t frames[2 * 4410];
  fake_.audioSource->Render(frames, 4410);
  EXPECT_TRUE(std::all_of(std::begin(frames), std::end(frames), [](int16_t s) { return s == 0; }));
  EXPECT_EQ(MusicTime(), 0);
  MusicPlay();
  for (int i = 0; i < 5; ++i) fake_.audioSource->Render(frames, 4410);
  std::this_thread::sleep_for(milliseconds(600));
  // Five renders of 100 ms give exactly 500 even after 600 ms of sleep: on a device the time
  // follows the frames rendered, not the wall clock.
  EXPECT_EQ(MusicTime(), 500);
  EXPECT_TRUE(std::any_of(std::begin(frames), std::end(frames), [](int16_t s) { return s != 0; }));
  MusicClose();
  EXPECT_EQ(fake_.events, (std::vector<std::string>{"audio 44100", "audio closed"}));
}

// The makers' start time: the music opens at an offset, and a jump later
// moves time and spectrum with it (the fixture's tone ends at 2 s).
TEST_F(Music, OpensAtAnOffsetAndJumps) {
  MusicOpen(file_.c_str(), false);
  MusicEnableSpectrum();
  MusicPlay(1500);
  float spectrum[kSpectrumBins];
  // 2500 lies past the tone's end at 2 s, so no tone is heard there; the jump back to 100 brings
  // it back. Each read must fall within 50 ms after its target.
  const struct {
    int32_t jumpTo;  // -1: no jump, as opened
    int32_t from;
    bool toneHeard;
  } steps[] = {{-1, 1500, true}, {2500, 2500, false}, {100, 100, true}};
  for (const auto& step : steps) {
    if (step.jumpTo >= 0) MusicSetTime(step.jumpTo);
    const int32_t time = MusicTime();
    MusicGetSpectrum(spectrum);
    EXPECT_GE(time, step.from);
    EXPECT_LT(time, step.from + 50);
    EXPECT_EQ(spectrum[5] > 0.9f, step.toneHeard) << "at " << time;
  }
  MusicClose();
}

TEST_F(Music, AJumpToANegativeTimeIsReported) {
  // Runs in its own folder so the error.txt from the report lands there.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::filesystem::path folder = kFixtures / "report_negative_jump";
  std::filesystem::create_directories(folder);
  EXPECT_EXIT(
      {
        std::error_code error;
        std::filesystem::current_path(folder, error);
        if (error) std::abort();
        MusicOpen(file_.c_str(), false);
        MusicSetTime(-5);
        std::exit(0);
      },
      testing::ExitedWithCode(1), "FMOD\nAn invalid parameter was passed to this function");
}

TEST_F(Music, PerFrameCallsAllocateNothing) {
  MusicOpen(file_.c_str(), false);
  MusicEnableSpectrum();
  MusicPlay();
  float spectrum[512];
  // Called once before counting so any first-call setup stays outside the measured loop.
  MusicTime();
  MusicGetSpectrum(spectrum);
  const size_t before = AllocationCount();
  int32_t sum = 0;
  for (int frame = 0; frame < 200; ++frame) {
    sum += MusicTime();
    MusicGetSpectrum(spectrum);
  }
  EXPECT_EQ(AllocationCount(), before);
  // A positive sum shows the clock really ran during the loop.
  EXPECT_GT(sum, 0);
  MusicClose();
}

}  // namespace
