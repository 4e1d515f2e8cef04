/*
 * Checks the MP3 decoder against fixtures made with sox and lame. A one-second 215 Hz tone must
 * decode to exactly, or within a frame or two of, 44100 interleaved stereo frames at the mixing
 * rate, whatever its source rate or channel count, with its spectral peak in bin 5. Inputs that
 * cannot be opened or are not MP3 must give their own status and leave the output empty. A file
 * cut in half must still decode what it holds.
 */
#include "engine/mp3_decode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/spectrum.h"
#include "tests/music/mp3_fixtures.h"

namespace {

// The same folder the music tests use; ToneMp3 caches by name, so a fixture made once serves every
// test.
const std::filesystem::path kFixtures =
    std::filesystem::path(QUILLHAVEN_BINARY_DIR) / "music_fixtures";

struct SourceCase {
  const char* name;
  mp3_fixtures::Tone tone;
  // Both bounds are 44100 when no resampling happens; a resampled source may land a couple of
  // frames either side.
  int64_t minFrames, maxFrames;  // decoded at 44100 Hz
};

class DecodeSource : public testing::TestWithParam<SourceCase> {};

// The decoded length decides whether the loop is seamless: the encoder's
// delay and padding must be gone.
TEST_P(DecodeSource, GivesTheSourceLengthAtTheMixingRateWithTheToneIntact) {
  const SourceCase& source = GetParam();
  const std::string path = mp3_fixtures::ToneMp3(kFixtures, source.tone);
  ASSERT_FALSE(path.empty()) << "sox or lame failed";
  DecodedAudio audio;
  ASSERT_EQ(DecodeMp3File(path.c_str(), 44100, audio), Mp3Status::Ok);
  EXPECT_EQ(audio.rate, 44100);
  // Output is always interleaved stereo, two samples per frame, even for a mono source.
  EXPECT_EQ(audio.samples.size(), static_cast<size_t>(2 * audio.frames));
  EXPECT_GE(audio.frames, source.minFrames);
  EXPECT_LE(audio.frames, source.maxFrames);

  float magnitudes[kSpectrumBins];
  // At 500 ms the analysis window lies wholly inside the 1 s tone; the tone's amplitude of 0.5
  // gives a peak near half height, hence the 0.4 floor rather than 0.9.
  SpectrumAtMs(audio.samples.data(), audio.frames, 44100, 500, magnitudes);
  EXPECT_EQ(std::max_element(magnitudes, magnitudes + kSpectrumBins) - magnitudes, 5);
  EXPECT_GT(magnitudes[5], 0.4f);
  // Mono is duplicated, so every frame's left and right samples must match exactly.
  if (source.tone.channels == 1) {  // doubled to both sides
    for (int64_t i = 0; i < audio.frames; ++i) {
      ASSERT_EQ(audio.samples[2 * i], audio.samples[2 * i + 1]) << "frame " << i;
    }
  }
}

// Each tone is {hz, seconds, rate, channels, amplitude}: 215 Hz for 1 s at half scale.
INSTANTIATE_TEST_SUITE_P(
    Sources, DecodeSource,
    testing::Values(SourceCase{"stereo44100", {215, 1.0, 44100, 2, 0.5}, 44100, 44100},
                    SourceCase{"mono44100", {215, 1.0, 44100, 1, 0.5}, 44100, 44100},
                    // Resampled: the length is kept to within a frame or so.
                    SourceCase{"stereo48000", {215, 1.0, 48000, 2, 0.5}, 44098, 44102},
                    SourceCase{"stereo22050", {215, 1.0, 22050, 2, 0.5}, 44098, 44102}),
    [](const auto& info) { return std::string(info.param.name); });

struct FailureCase {
  const char* name;
  Mp3Status status;
};

class DecodeFailure : public testing::TestWithParam<FailureCase> {};

// Builds the input each failure case needs from its name; an unknown name gives "".
std::string FailurePath(const std::string& name) {
  if (name == "missing") return (kFixtures / "no_such_file.mp3").string();
  if (name == "missing_folder") return (kFixtures / "no_such_folder" / "x.mp3").string();
  if (name == "folder") {
    // A directory whose name ends in .mp3, so only opening it as a file can reject it.
    std::filesystem::create_directories(kFixtures / "a_folder.mp3");
    return (kFixtures / "a_folder.mp3").string();
  }
  if (name == "empty") return mp3_fixtures::BytesFile(kFixtures, "empty.mp3", "");
  if (name == "text") {
    return mp3_fixtures::BytesFile(kFixtures, "text.mp3", std::string(5000, 'x') + "not an mp3\n");
  }
  if (name == "wav") {
    const std::string path = (kFixtures / "tone.wav").string();
    // A real WAV, so the decoder must reject it by its content rather than by an unreadable file.
    std::system(("sox -R -n -r 44100 -c 2 -b 16 '" + path + "' synth 0.5 sine 215").c_str());
    return path;
  }
  return "";
}

TEST_P(DecodeFailure, IsReportedAndLeavesNothing) {
  const FailureCase& failure = GetParam();
  DecodedAudio audio;
  // Prefilled so the test can see that a failed decode clears the old samples rather than leaving
  // them.
  audio.samples.assign(10, 1);  // replaced even on failure
  EXPECT_EQ(DecodeMp3File(FailurePath(failure.name).c_str(), 44100, audio), failure.status);
  EXPECT_TRUE(audio.samples.empty());
  EXPECT_EQ(audio.frames, 0);
}

INSTANTIATE_TEST_SUITE_P(Inputs, DecodeFailure,
                         testing::Values(FailureCase{"missing", Mp3Status::NotFound},
                                         FailureCase{"missing_folder", Mp3Status::NotFound},
                                         FailureCase{"folder", Mp3Status::Unreadable},
                                         FailureCase{"empty", Mp3Status::NotMp3},
                                         FailureCase{"text", Mp3Status::NotMp3},
                                         FailureCase{"wav", Mp3Status::NotMp3}),
                         [](const auto& info) { return std::string(info.param.name); });

// Half the bytes of a 2 s tone hold about 1 s, near 44100 frames; the bounds leave room for the
// cut falling mid-frame.
TEST(Decode, ATruncatedFileGivesWhatItHolds) {
  const std::string path = mp3_fixtures::ToneMp3(kFixtures, {215, 2.0});
  ASSERT_FALSE(path.empty());
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string half =
      mp3_fixtures::BytesFile(kFixtures, "half.mp3", bytes.substr(0, bytes.size() / 2));
  DecodedAudio audio;
  ASSERT_EQ(DecodeMp3File(half.c_str(), 44100, audio), Mp3Status::Ok);
  EXPECT_GT(audio.frames, 40000);
  EXPECT_LT(audio.frames, 48200);
}

}  // namespace
