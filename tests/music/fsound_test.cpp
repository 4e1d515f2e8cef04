#include "engine/fsound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "engine/mp3_decode.h"
#include "engine/spectrum.h"
#include "platform/fake/fake_platform.h"
#include "tests/music/jump_check.h"
#include "tests/music/mp3_fixtures.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

const std::filesystem::path kFixtures =
    std::filesystem::path(QUILLHAVEN_BINARY_DIR) / "music_fixtures";

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

class SoundLayer : public testing::Test {
 protected:
  void SetUp() override { SetPlatform(&fake_); }
  void TearDown() override { FSOUND_Close(); }

  // Initialises the layer on output and plays a tone file in the show's
  // stream mode.
  FSoundStream* PlayTone(int output, const mp3_fixtures::Tone& tone) {
    path_ = mp3_fixtures::ToneMp3(kFixtures, tone);
    if (path_.empty()) ADD_FAILURE() << "sox or lame failed";
    EXPECT_TRUE(FSOUND_SetOutput(output));
    EXPECT_TRUE(FSOUND_Init(44100, 16, 0));
    FSoundStream* stream =
        FSOUND_Stream_Open(path_.c_str(), FSOUND_LOOP_NORMAL | FSOUND_NORMAL, 0, 0);
    EXPECT_NE(stream, nullptr) << FSOUND_GetError();
    EXPECT_EQ(FSOUND_Stream_Play(FSOUND_FREE, stream), 0);
    return stream;
  }

  // What the device asks for: count frames from the source.
  std::vector<int16_t> Pull(int count) {
    std::vector<int16_t> frames(2 * count);
    fake_.audioSource->Render(frames.data(), count);
    return frames;
  }

  FakePlatform fake_;
  std::string path_;
};

// The silent output's position is the monotonic clock since play, and it
// counts on past the end of the file over silence: a show longer than its
// soundtrack still reaches its end.
TEST_F(SoundLayer, SilentOutputCountsOnPastTheEndOfTheFile) {
  FSoundStream* stream = PlayTone(FSOUND_OUTPUT_NOSOUND, {215, 1.0});
  const Clock::time_point start = Clock::now();
  EXPECT_TRUE(std::none_of(fake_.events.begin(), fake_.events.end(), [](const std::string& e) {
    return e.starts_with("audio");
  })) << "the silent output opens no device";
  ASSERT_TRUE(FSOUND_DSP_SetActive(FSOUND_DSP_GetFFTUnit(), true));
  const struct {
    int atMs;
    bool toneHeard;
  } cases[] = {{300, true}, {1300, false}};
  for (const auto& c : cases) {
    std::this_thread::sleep_until(start + milliseconds(c.atMs));
    const double low = MsSince(start);
    const int position = FSOUND_Stream_GetTime(stream);
    const float* spectrum = FSOUND_DSP_GetSpectrum();
    const double high = MsSince(start);
    EXPECT_GE(position, low - 5) << "at " << c.atMs << " ms";
    EXPECT_LE(position, high + 5) << "at " << c.atMs << " ms";
    if (c.toneHeard) {
      EXPECT_GT(spectrum[5], 0.9f) << "at " << c.atMs << " ms";
    } else {
      EXPECT_TRUE(std::all_of(spectrum, spectrum + kSpectrumBins, [](float m) { return m == 0; }))
          << "at " << c.atMs << " ms";
    }
  }
}

TEST_F(SoundLayer, DevicePositionFollowsTheFramesItTook) {
  FSoundStream* stream = PlayTone(FSOUND_OUTPUT_WINMM, {215, 1.0});
  ASSERT_NE(fake_.audioSource, nullptr);
  std::this_thread::sleep_for(milliseconds(50));
  EXPECT_EQ(FSOUND_Stream_GetTime(stream), 0) << "nothing taken yet";

  Pull(4410);
  std::this_thread::sleep_for(milliseconds(150));
  EXPECT_EQ(FSOUND_Stream_GetTime(stream), 100) << "never ahead of the device";

  // Between pulls the position runs on with the clock.
  Pull(22050);
  const Clock::time_point pulled = Clock::now();
  std::this_thread::sleep_for(milliseconds(200));
  const int between = FSOUND_Stream_GetTime(stream);
  EXPECT_GE(between, 300);
  EXPECT_LE(between, 100 + MsSince(pulled) + 1);
  std::this_thread::sleep_for(milliseconds(400));
  EXPECT_EQ(FSOUND_Stream_GetTime(stream), 600);

  // 1.5 s taken of a 1 s file: the position counts on past its end.
  Pull(44100 - 26460 + 22050);
  std::this_thread::sleep_for(milliseconds(1000));
  EXPECT_EQ(FSOUND_Stream_GetTime(stream), 1500);
}

// A device that reports what it has played out: the position is the frame
// heard, not the frame handed over. Frames the device took before the stream
// started (silence) do not count.
TEST_F(SoundLayer, DeviceLatencyIsSubtractedFromThePosition) {
  const std::string path = mp3_fixtures::ToneMp3(kFixtures, {215, 1.0});
  struct Case {
    int pulledBeforePlay;
    int pulledAfterPlay;
    int latency;  // frames the device still holds
    int expectedMs;
  };
  const Case cases[] = {
      {0, 4410, 0, 100},       // nothing held: all of it heard
      {0, 4410, 2205, 50},     // 50 ms held
      {3000, 4410, 2205, 50},  // the silence before the stream is not music time
      {3000, 441, 2205, 0},    // the stream's first frames are still in the device
      {0, 66150, 4410, 1400},  // 1.4 s heard of a 1 s file, counting on past its end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "before " << c.pulledBeforePlay << ", after "
                                    << c.pulledAfterPlay << ", latency " << c.latency);
    ASSERT_TRUE(FSOUND_SetOutput(FSOUND_OUTPUT_WINMM));
    ASSERT_TRUE(FSOUND_Init(44100, 16, 0));
    FSoundStream* stream =
        FSOUND_Stream_Open(path.c_str(), FSOUND_LOOP_NORMAL | FSOUND_NORMAL, 0, 0);
    ASSERT_NE(stream, nullptr);
    Pull(c.pulledBeforePlay);
    ASSERT_EQ(FSOUND_Stream_Play(FSOUND_FREE, stream), 0);
    Pull(c.pulledAfterPlay);
    fake_.heardFrames = c.pulledBeforePlay + c.pulledAfterPlay - c.latency;
    EXPECT_EQ(FSOUND_Stream_GetTime(stream), c.expectedMs);
    FSOUND_Close();
  }
}

// The device's count may stall or step back (a server resyncing its timing);
// the position holds until the count passes it again.
TEST_F(SoundLayer, PositionNeverDecreasesWhenTheDeviceCountStepsBack) {
  FSoundStream* stream = PlayTone(FSOUND_OUTPUT_WINMM, {215, 1.0});
  Pull(22050);
  const std::pair<int64_t, int> steps[] = {{4410, 100}, {2205, 100}, {0, 100},
                                           {4851, 110}, {4410, 110}, {8820, 200}};
  for (const auto& [heard, expectedMs] : steps) {
    fake_.heardFrames = heard;
    EXPECT_EQ(FSOUND_Stream_GetTime(stream), expectedMs) << "device reports " << heard;
  }
}

// The spectrum is taken around the frame heard, like the position: a 1 s tone
// that does not loop, of which 1.3 s have been handed over (the device's last
// pulls are silence) while the listener is at the reported frame.
TEST_F(SoundLayer, SpectrumIsCentredOnTheFrameHeard) {
  const std::string path = mp3_fixtures::ToneMp3(kFixtures, {215, 1.0});
  DecodedAudio audio;
  ASSERT_EQ(DecodeMp3File(path.c_str(), 44100, audio), Mp3Status::Ok);
  ASSERT_TRUE(FSOUND_SetOutput(FSOUND_OUTPUT_WINMM));
  ASSERT_TRUE(FSOUND_Init(44100, 16, 0));
  FSoundStream* stream = FSOUND_Stream_Open(path.c_str(), FSOUND_LOOP_OFF | FSOUND_NORMAL, 0, 0);
  ASSERT_TRUE(FSOUND_DSP_SetActive(FSOUND_DSP_GetFFTUnit(), true));
  ASSERT_EQ(FSOUND_Stream_Play(FSOUND_FREE, stream), 0);
  Pull(57330);

  SpectrumAnalyser analyser;
  float expected[kSpectrumBins];
  // Increasing, as the position never goes back: inside the tone, across its
  // end, past it.
  const std::pair<int64_t, bool> cases[] = {{8820, true}, {44100, false}, {57330, false}};
  for (const auto& [heard, toneHeard] : cases) {
    fake_.heardFrames = heard;
    const float* spectrum = FSOUND_DSP_GetSpectrum();
    analyser.AnalyseStereo(audio.samples.data(), audio.frames, heard, expected);
    for (int bin = 0; bin < kSpectrumBins; ++bin) {
      ASSERT_EQ(spectrum[bin], expected[bin]) << "heard " << heard << ", bin " << bin;
    }
    EXPECT_EQ(spectrum[5] > 0.9f, toneHeard) << "heard " << heard;
  }
}

// Once through, whatever the loop bits, then silence.
TEST_F(SoundLayer, DeviceGetsTheDecodedSamplesOnceThenSilence) {
  PlayTone(FSOUND_OUTPUT_WINMM, {215, 1.0});
  ASSERT_NE(fake_.audioSource, nullptr);
  DecodedAudio audio;
  ASSERT_EQ(DecodeMp3File(path_.c_str(), 44100, audio), Mp3Status::Ok);
  // Odd pull sizes, so that one pull spans the end.
  std::vector<int16_t> played;
  for (int count : {1000, 30000, 40000, 1, 25000}) {
    const std::vector<int16_t> frames = Pull(count);
    played.insert(played.end(), frames.begin(), frames.end());
  }
  ASSERT_GT(played.size(), audio.samples.size());
  for (size_t i = 0; i < played.size(); ++i) {
    ASSERT_EQ(played[i], i < audio.samples.size() ? audio.samples[i] : 0) << "sample " << i;
  }
}

TEST_F(SoundLayer, SpectrumIsSilentUntilTheUnitIsActive) {
  PlayTone(FSOUND_OUTPUT_NOSOUND, {215, 2.0});
  std::this_thread::sleep_for(milliseconds(300));
  const float* spectrum = FSOUND_DSP_GetSpectrum();
  EXPECT_TRUE(std::all_of(spectrum, spectrum + kSpectrumBins, [](float m) { return m == 0; }));

  ASSERT_TRUE(FSOUND_DSP_SetActive(FSOUND_DSP_GetFFTUnit(), true));
  spectrum = FSOUND_DSP_GetSpectrum();
  EXPECT_EQ(std::max_element(spectrum, spectrum + kSpectrumBins) - spectrum, 5);
  EXPECT_GT(spectrum[5], 0.9f);
}

TEST_F(SoundLayer, NoDeviceFailsInitWithCode3) {
  fake_.hasSoundDevice = false;
  ASSERT_TRUE(FSOUND_SetOutput(FSOUND_OUTPUT_WINMM));
  EXPECT_FALSE(FSOUND_Init(44100, 16, 0));
  EXPECT_EQ(FSOUND_GetError(), FSOUND_ERR_INIT);
  EXPECT_EQ(fake_.events, std::vector<std::string>{"audio 44100"});
  // Still uninitialised: the output may be chosen again.
  EXPECT_TRUE(FSOUND_SetOutput(FSOUND_OUTPUT_NOSOUND));
  EXPECT_TRUE(FSOUND_Init(44100, 16, 0));
}

// Calls out of order or with wrong arguments fail with their code and leave
// the layer as it was.
TEST_F(SoundLayer, MisuseIsRefusedWithItsCode) {
  const std::string path = mp3_fixtures::ToneMp3(kFixtures, {215, 1.0});
  EXPECT_EQ(FSOUND_Stream_Open(path.c_str(), FSOUND_LOOP_NORMAL, 0, 0), nullptr);
  EXPECT_EQ(FSOUND_GetError(), FSOUND_ERR_UNINITIALIZED);
  EXPECT_FALSE(FSOUND_SetDriver(1));
  EXPECT_EQ(FSOUND_GetError(), FSOUND_ERR_INVALID_PARAM);

  ASSERT_TRUE(FSOUND_SetOutput(FSOUND_OUTPUT_NOSOUND));
  ASSERT_TRUE(FSOUND_Init(44100, 16, 0));
  EXPECT_FALSE(FSOUND_SetOutput(FSOUND_OUTPUT_WINMM));
  EXPECT_EQ(FSOUND_GetError(), FSOUND_ERR_BUSY);
  EXPECT_FALSE(FSOUND_Init(44100, 16, 0));
  EXPECT_EQ(FSOUND_GetError(), FSOUND_ERR_BUSY);
  EXPECT_EQ(FSOUND_Stream_Open(path.c_str(), FSOUND_LOOP_NORMAL, 10, 0), nullptr);
  EXPECT_EQ(FSOUND_GetError(), FSOUND_ERR_INVALID_PARAM);

  FSoundStream* first = FSOUND_Stream_Open(path.c_str(), FSOUND_LOOP_NORMAL, 0, 0);
  FSoundStream* second = FSOUND_Stream_Open(path.c_str(), FSOUND_LOOP_NORMAL, 0, 0);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(FSOUND_Stream_Play(16, first), -1);
  EXPECT_EQ(FSOUND_GetError(), FSOUND_ERR_INVALID_PARAM);
  EXPECT_EQ(FSOUND_Stream_Play(3, first), 3);
  EXPECT_EQ(FSOUND_Stream_Play(FSOUND_FREE, second), -1);
  EXPECT_EQ(FSOUND_GetError(), FSOUND_ERR_CHANNEL_ALLOC);
  EXPECT_EQ(FSOUND_Stream_GetTime(second), 0);  // open but not playing

  ASSERT_TRUE(FSOUND_Stream_Close(first));
  EXPECT_FALSE(FSOUND_Stream_Close(first));
  EXPECT_EQ(FSOUND_GetError(), FSOUND_ERR_INVALID_PARAM);
  EXPECT_EQ(FSOUND_Stream_Play(FSOUND_FREE, second), 0) << "the voice is free again";
}

// The loop bits change nothing: this one ends in silence too, its position
// counting on with the frames heard.
TEST_F(SoundLayer, AStreamWithoutLoopEndsInSilenceToo) {
  const std::string path = mp3_fixtures::ToneMp3(kFixtures, {215, 1.0});
  ASSERT_TRUE(FSOUND_SetOutput(FSOUND_OUTPUT_WINMM));
  ASSERT_TRUE(FSOUND_Init(44100, 16, 0));
  FSoundStream* stream = FSOUND_Stream_Open(path.c_str(), FSOUND_LOOP_OFF | FSOUND_NORMAL, 0, 0);
  ASSERT_EQ(FSOUND_Stream_Play(FSOUND_FREE, stream), 0);
  const std::vector<int16_t> tail = Pull(50000);
  EXPECT_TRUE(std::all_of(tail.begin() + 2 * 44100, tail.end(), [](int16_t s) { return s == 0; }));
  std::this_thread::sleep_for(milliseconds(1200));
  EXPECT_EQ(FSOUND_Stream_GetTime(stream), 50000 * 1000 / 44100);
}

// The silent output's clock restarts from each jump: forward, backward, past
// the end of the file and back.
TEST_F(SoundLayer, SilentOutputJumpsWithItsSpectrum) {
  const std::string file = jump_check::Fixture(kFixtures);
  ASSERT_FALSE(file.empty());
  ASSERT_TRUE(FSOUND_SetOutput(FSOUND_OUTPUT_NOSOUND));
  ASSERT_TRUE(FSOUND_Init(44100, 16, 0));
  FSoundStream* stream = FSOUND_Stream_Open(file.c_str(), FSOUND_LOOP_NORMAL | FSOUND_NORMAL, 0, 0);
  ASSERT_NE(stream, nullptr);
  ASSERT_TRUE(FSOUND_DSP_SetActive(FSOUND_DSP_GetFFTUnit(), true));
  ASSERT_EQ(FSOUND_Stream_Play(FSOUND_FREE, stream), 0);
  std::this_thread::sleep_for(milliseconds(200));
  jump_check::ExpectJumps(stream, {0, 5});
}

// On a device the voice moves to the new moment before the device drops
// what it holds, so whatever the device pulls from then on is of the new
// moment; the position holds there until the device has played its first
// frame, then follows the device, and the spectrum with it.
TEST_F(SoundLayer, DeviceJumpFlushesAfterTheVoiceMoved) {
  const std::string file = jump_check::Fixture(kFixtures);
  DecodedAudio audio;
  ASSERT_EQ(DecodeMp3File(file.c_str(), 44100, audio), Mp3Status::Ok);
  ASSERT_TRUE(FSOUND_SetOutput(FSOUND_OUTPUT_WINMM));
  ASSERT_TRUE(FSOUND_Init(44100, 16, 0));
  FSoundStream* stream = FSOUND_Stream_Open(file.c_str(), FSOUND_LOOP_NORMAL | FSOUND_NORMAL, 0, 0);
  ASSERT_TRUE(FSOUND_DSP_SetActive(FSOUND_DSP_GetFFTUnit(), true));
  ASSERT_EQ(FSOUND_Stream_Play(FSOUND_FREE, stream), 0);

  struct Case {
    int ms;
    int64_t frame;  // the first frame at or after ms
  };
  const Case cases[] = {{1500, 66150}, {200, 8820}, {2500, 110250}, {1, 45}, {0, 0}};
  int64_t pulled = 0;
  auto pull = [&](int count) {
    pulled += count;
    return Pull(count);
  };
  pull(30000);
  fake_.heardFrames = 20000;
  SpectrumAnalyser analyser;
  float expected[kSpectrumBins];
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "jump to " << c.ms << " ms");
    // A pull while the device flushes gets the new moment's samples.
    std::vector<int16_t> duringFlush;
    fake_.onAudioFlush = [&] { duringFlush = pull(1000); };
    fake_.events.clear();
    ASSERT_TRUE(FSOUND_Stream_SetTime(stream, c.ms));
    EXPECT_EQ(fake_.events, std::vector<std::string>{"audio flush"});
    for (int n = 0; n < 2000; ++n) {
      const int64_t sample = 2 * c.frame + n;
      ASSERT_EQ(duringFlush[n], sample < 2 * audio.frames ? audio.samples[sample] : 0)
          << "sample " << n;
    }
    // The device still plays what it held: the position holds on the jump.
    EXPECT_EQ(FSOUND_Stream_GetTime(stream), c.ms);
    // It has played 441 frames of the new moment (counting the dropped ones
    // as heard, as a device does).
    const int64_t jumpedAt = pulled - 1000;
    fake_.heardFrames = jumpedAt + 441;
    EXPECT_EQ(FSOUND_Stream_GetTime(stream), (c.frame + 441) * 1000 / 44100);
    const float* spectrum = FSOUND_DSP_GetSpectrum();
    analyser.AnalyseStereo(audio.samples.data(), audio.frames, c.frame + 441, expected);
    for (int bin = 0; bin < kSpectrumBins; ++bin) ASSERT_EQ(spectrum[bin], expected[bin]) << bin;
    pull(20000);
    fake_.heardFrames = pulled - 5000;
  }
}

// Set before play, the time is where the stream starts: no jump, no flush.
TEST_F(SoundLayer, StreamStartsWhereSetTimePutIt) {
  const std::string file = jump_check::Fixture(kFixtures);
  DecodedAudio audio;
  ASSERT_EQ(DecodeMp3File(file.c_str(), 44100, audio), Mp3Status::Ok);
  for (int output : {FSOUND_OUTPUT_WINMM, FSOUND_OUTPUT_NOSOUND}) {
    SCOPED_TRACE(output == FSOUND_OUTPUT_WINMM ? "device" : "silent");
    ASSERT_TRUE(FSOUND_SetOutput(output));
    ASSERT_TRUE(FSOUND_Init(44100, 16, 0));
    FSoundStream* stream =
        FSOUND_Stream_Open(file.c_str(), FSOUND_LOOP_NORMAL | FSOUND_NORMAL, 0, 0);
    ASSERT_TRUE(FSOUND_DSP_SetActive(FSOUND_DSP_GetFFTUnit(), true));
    ASSERT_TRUE(FSOUND_Stream_SetTime(stream, 1250));
    EXPECT_EQ(FSOUND_Stream_GetTime(stream), 0) << "not playing yet";
    fake_.events.clear();
    ASSERT_EQ(FSOUND_Stream_Play(FSOUND_FREE, stream), 0);
    EXPECT_TRUE(fake_.events.empty());
    const Clock::time_point played = Clock::now();
    const int position = FSOUND_Stream_GetTime(stream);
    EXPECT_GE(position, 1250);
    EXPECT_LE(position, 1250 + MsSince(played) + 1);
    jump_check::ExpectTone(FSOUND_DSP_GetSpectrum(), 20, 0.9f);
    if (output == FSOUND_OUTPUT_WINMM) {
      const std::vector<int16_t> first = Pull(10);
      EXPECT_TRUE(std::equal(first.begin(), first.end(), audio.samples.begin() + 2 * 55125));
    }
    FSOUND_Close();
  }
}

TEST_F(SoundLayer, SetTimeRefusesNegativeTimesAndStreamsNotOpen) {
  FSoundStream* stream = PlayTone(FSOUND_OUTPUT_NOSOUND, {215, 1.0});
  EXPECT_FALSE(FSOUND_Stream_SetTime(stream, -1));
  EXPECT_EQ(FSOUND_GetError(), FSOUND_ERR_INVALID_PARAM);
  EXPECT_FALSE(FSOUND_Stream_SetTime(nullptr, 0));
  EXPECT_EQ(FSOUND_GetError(), FSOUND_ERR_INVALID_PARAM);
  EXPECT_LT(FSOUND_Stream_GetTime(stream), 100) << "a refused jump moves nothing";
  ASSERT_TRUE(FSOUND_Stream_Close(stream));
  EXPECT_FALSE(FSOUND_Stream_SetTime(stream, 0));
  EXPECT_EQ(FSOUND_GetError(), FSOUND_ERR_INVALID_PARAM);
}

}  // namespace
