#include <gtest/gtest.h>
#include <pulse/simple.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/fsound.h"
#include "engine/spectrum.h"
#include "platform/sdl/sdl_platform.h"
#include "tests/music/jump_check.h"
#include "tests/music/mp3_fixtures.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

const std::filesystem::path kFixtures =
    std::filesystem::path(QUILLHAVEN_BINARY_DIR) / "music_fixtures";

class SdlOutput : public testing::Test {
 protected:
  void SetUp() override { SetPlatform(&platform_); }
  void TearDown() override {
    FSOUND_Close();
    unsetenv("SDL_AUDIODRIVER");
  }

  // Plays the jump fixture on the system's device with the FFT unit active.
  FSoundStream* PlayJumpFixture() {
    const std::string file = jump_check::Fixture(kFixtures);
    EXPECT_FALSE(file.empty());
    EXPECT_TRUE(FSOUND_SetOutput(FSOUND_OUTPUT_WINMM));
    EXPECT_TRUE(FSOUND_Init(44100, 16, 0)) << FSOUND_GetError();
    FSoundStream* stream =
        FSOUND_Stream_Open(file.c_str(), FSOUND_LOOP_NORMAL | FSOUND_NORMAL, 0, 0);
    EXPECT_NE(stream, nullptr);
    EXPECT_TRUE(FSOUND_DSP_SetActive(FSOUND_DSP_GetFFTUnit(), true));
    EXPECT_EQ(FSOUND_Stream_Play(FSOUND_FREE, stream), 0);
    return stream;
  }

  SdlPlatform platform_;
};

// SDL's dummy driver pulls on its own thread at roughly the real rate; it is
// not an exact clock, so the bounds here are loose.
TEST_F(SdlOutput, DummyDevicePullsAndThePositionFollowsIt) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const std::string file = mp3_fixtures::ToneMp3(kFixtures, {215, 2.0});
  ASSERT_FALSE(file.empty());
  ASSERT_TRUE(FSOUND_SetOutput(FSOUND_OUTPUT_WINMM));
  ASSERT_TRUE(FSOUND_Init(44100, 16, 0)) << FSOUND_GetError();
  FSoundStream* stream = FSOUND_Stream_Open(file.c_str(), FSOUND_LOOP_NORMAL | FSOUND_NORMAL, 0, 0);
  ASSERT_NE(stream, nullptr);
  ASSERT_TRUE(FSOUND_DSP_SetActive(FSOUND_DSP_GetFFTUnit(), true));
  ASSERT_EQ(FSOUND_Stream_Play(FSOUND_FREE, stream), 0);
  const Clock::time_point start = Clock::now();

  int previous = 0;
  while (Clock::now() - start < std::chrono::milliseconds(1000)) {
    const int now = FSOUND_Stream_GetTime(stream);
    ASSERT_GE(now, previous);
    previous = now;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_GT(previous, 750);
  EXPECT_LT(previous, 1250);
  const float* spectrum = FSOUND_DSP_GetSpectrum();
  EXPECT_EQ(std::max_element(spectrum, spectrum + kSpectrumBins) - spectrum, 5);
  EXPECT_GT(spectrum[5], 0.9f);
}

// SDL's position counts what the device took, so it runs on from each jump
// at once; the dummy driver's pace strays (see above).
TEST_F(SdlOutput, DummyDeviceJumps) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  FSoundStream* stream = PlayJumpFixture();
  ASSERT_NE(stream, nullptr);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // The dummy driver paces its pulls by sleeping and falls behind when the
  // machine is busy: its position may hold up to a pull longer.
  jump_check::ExpectJumps(stream, {50, 60});
}

// A sound server of the test's own: a null sink, paced in real time, in a
// runtime folder of its own, which the process's clients then find.
class NullSinkServer {
 public:
  NullSinkServer()
      : runtime_(std::filesystem::temp_directory_path() /
                 ("quillhaven_pulse_" + std::to_string(getpid()))) {
    std::filesystem::create_directories(runtime_);
    std::filesystem::permissions(runtime_, std::filesystem::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    setenv("PULSE_RUNTIME_PATH", (runtime_ / "pulse").c_str(), 1);
    unsetenv("PULSE_SERVER");
    const char* argv[] = {"pulseaudio",
                          "-n",
                          "--daemonize=no",
                          "--exit-idle-time=-1",
                          "--use-pid-file=no",
                          "--disallow-exit",
                          "-L",
                          "module-null-sink",
                          "-L",
                          "module-native-protocol-unix",
                          nullptr};
    if (posix_spawnp(&pid_, "pulseaudio", nullptr, nullptr, const_cast<char* const*>(argv),
                     environ) != 0) {
      pid_ = -1;
      return;
    }
    const std::filesystem::path socket = runtime_ / "pulse" / "native";
    for (int i = 0; i < 100 && !std::filesystem::exists(socket); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ready_ = std::filesystem::exists(socket);
  }
  ~NullSinkServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    std::filesystem::remove_all(runtime_);
  }
  bool Ready() const { return ready_; }

 private:
  std::filesystem::path runtime_;
  pid_t pid_ = -1;
  bool ready_ = false;
};

class CountingSource final : public AudioSource {
 public:
  void Render(int16_t* frames, int frameCount) override {
    std::fill(frames, frames + 2 * frameCount, int16_t{0});
    rendered.fetch_add(frameCount);
  }
  std::atomic<int64_t> rendered{0};
};

// With a server running, the output goes to it and reports what is heard:
// behind what it took by what the server holds, advancing in real time. A
// null sink left idle has rendered up to 2 s of silence ahead, which is
// heard before the first frame of the stream is.
TEST_F(SdlOutput, ServerOutputReportsTheFrameHeard) {
  NullSinkServer server;
  if (!server.Ready()) GTEST_SKIP() << "no pulseaudio to start";
  CountingSource source;
  std::unique_ptr<AudioDevice> device = platform_.OpenAudioDevice(44100, source);
  ASSERT_NE(device, nullptr);
  ASSERT_GE(device->HeardFrames(), 0) << "the server's output, which can tell";

  int64_t previous = 0, mostHeld = 0;
  // Reads the device every 5 ms for duration, or until something is heard.
  auto watch = [&](std::chrono::milliseconds duration, bool untilHeard) {
    const Clock::time_point start = Clock::now();
    while (Clock::now() - start < duration && !(untilHeard && previous > 0)) {
      const int64_t rendered = source.rendered.load();
      const int64_t heard = device->HeardFrames();
      ASSERT_GE(heard, previous) << "never back";
      ASSERT_LE(heard, source.rendered.load()) << "never ahead of what it took";
      mostHeld = std::max(mostHeld, rendered - heard);
      previous = heard;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  };
  watch(std::chrono::milliseconds(5000), true);
  if (HasFatalFailure()) return;
  ASSERT_GT(previous, 0) << "nothing heard in 5 s";
  const int64_t first = previous;
  watch(std::chrono::milliseconds(1000), false);
  if (HasFatalFailure()) return;
  EXPECT_GT(previous - first, 44100 * 3 / 4);
  EXPECT_LT(previous - first, 44100 * 5 / 4);
  EXPECT_GT(mostHeld, 441) << "a server holds more than 10 ms ahead of the speaker";
}

// Renders one constant sample value, the mark, and counts the frames of
// the old and the new mark.
class MarkingSource final : public AudioSource {
 public:
  static constexpr int16_t kOld = 1000, kNew = -1000;

  void Render(int16_t* frames, int frameCount) override {
    const int16_t value = mark.load();
    std::fill(frames, frames + 2 * frameCount, value);
    if (value == kOld) oldFrames.fetch_add(frameCount);
    if (value == kNew) newFrames.fetch_add(frameCount);
    allFrames.fetch_add(frameCount);
  }
  std::atomic<int16_t> mark{0};
  std::atomic<int64_t> oldFrames{0}, newFrames{0}, allFrames{0};
};

// What the server's null sink plays, recorded from its monitor on a thread
// of its own, as left channel samples.
class MonitorRecording {
 public:
  MonitorRecording() {
    const pa_sample_spec format{PA_SAMPLE_S16LE, 44100, 2};
    pa_buffer_attr attributes{};
    attributes.maxlength = static_cast<uint32_t>(-1);
    attributes.fragsize = 441 * 4;
    int error = 0;
    connection_ = pa_simple_new(nullptr, "jump test", PA_STREAM_RECORD, "@DEFAULT_MONITOR@",
                                "monitor", &format, nullptr, &attributes, &error);
    if (connection_) thread_ = std::thread([this] { Run(); });
  }
  ~MonitorRecording() { Stop(); }
  bool Ready() const { return connection_ != nullptr; }

  std::vector<int16_t> Stop() {
    if (connection_) {
      stop_ = true;
      thread_.join();
      pa_simple_free(connection_);
      connection_ = nullptr;
    }
    return left_;
  }

 private:
  void Run() {
    std::vector<int16_t> chunk(2 * 441);
    int error = 0;
    while (!stop_ && pa_simple_read(connection_, chunk.data(), chunk.size() * 2, &error) == 0) {
      for (size_t i = 0; i < chunk.size(); i += 2) left_.push_back(chunk[i]);
    }
  }

  pa_simple* connection_ = nullptr;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::vector<int16_t> left_;
};

// A flush drops what the server holds: of the frames given before it, the
// ones still queued are never played (the monitor of the sink records every
// frame it plays), nothing given before it plays after anything given
// after it, and the count of frames heard takes the dropped ones as heard
// and runs on from there.
TEST_F(SdlOutput, ServerOutputFlushDropsWhatItHolds) {
  NullSinkServer server;
  if (!server.Ready()) GTEST_SKIP() << "no pulseaudio to start";
  MonitorRecording recording;
  ASSERT_TRUE(recording.Ready());
  MarkingSource source;
  std::unique_ptr<AudioDevice> device = platform_.OpenAudioDevice(44100, source);
  ASSERT_NE(device, nullptr);
  const Clock::time_point start = Clock::now();
  while (device->HeardFrames() <= 0 && Clock::now() - start < std::chrono::seconds(5)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_GT(device->HeardFrames(), 0) << "nothing heard in 5 s";
  // Silence so far, while the recording settles; then the old moment.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  source.mark = MarkingSource::kOld;
  std::this_thread::sleep_for(std::chrono::milliseconds(300));

  // As the sound layer jumps: the source moves on first, then the device drops.
  source.mark = MarkingSource::kNew;
  device->Flush();
  const int64_t oldGiven = source.oldFrames.load();
  const int64_t given = source.allFrames.load();
  int64_t heard = device->HeardFrames(), previous = heard;
  const Clock::time_point flushed = Clock::now();
  while (heard < given && Clock::now() - flushed < std::chrono::seconds(2)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    heard = device->HeardFrames();
    ASSERT_GE(heard, previous) << "never back";
    ASSERT_LE(heard, source.allFrames.load()) << "never ahead of what it took";
    previous = heard;
  }
  EXPECT_GE(heard, given) << "the dropped frames count as heard";
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_GT(device->HeardFrames(), given + 44100 / 5) << "runs on after the flush";
  device.reset();

  const std::vector<int16_t> played = recording.Stop();
  const auto firstNew = std::find(played.begin(), played.end(), MarkingSource::kNew);
  ASSERT_NE(firstNew, played.end()) << "the new frames were played";
  EXPECT_EQ(std::find(firstNew, played.end(), MarkingSource::kOld), played.end())
      << "an old frame played after a new one";
  const int64_t oldPlayed = std::count(played.begin(), firstNew, MarkingSource::kOld);
  EXPECT_GT(oldPlayed, 0);
  // Without a flush every old frame would play.
  EXPECT_LT(oldPlayed, oldGiven - 441) << "at least 10 ms of what was queued is dropped";
}

// The layer on the server: the position holds on each jump until the
// server plays the new moment, then runs on from it. The jumps start once
// the stream is heard, past the silence an idle null sink plays first.
TEST_F(SdlOutput, ServerOutputJumps) {
  NullSinkServer server;
  if (!server.Ready()) GTEST_SKIP() << "no pulseaudio to start";
  FSoundStream* stream = PlayJumpFixture();
  ASSERT_NE(stream, nullptr);
  const Clock::time_point start = Clock::now();
  while (FSOUND_Stream_GetTime(stream) == 0 && Clock::now() - start < std::chrono::seconds(5)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_GT(FSOUND_Stream_GetTime(stream), 0) << "nothing heard in 5 s";
  // The server keeps its own time and on a busy machine (tests running
  // beside it) plays the new moment up to a quarter of a second late.
  jump_check::ExpectJumps(stream, {250, 20});
}

TEST_F(SdlOutput, UnusableDriverFailsInitWithCode3) {
  setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
  ASSERT_TRUE(FSOUND_SetOutput(FSOUND_OUTPUT_WINMM));
  EXPECT_FALSE(FSOUND_Init(44100, 16, 0));
  EXPECT_EQ(FSOUND_GetError(), FSOUND_ERR_INIT);
}

}  // namespace
