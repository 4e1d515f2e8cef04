// The MP4: its streams, frame count and duration follow the options, and the
// whole show comes out with every scene of the fixed schedule visible.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "engine/mp3_decode.h"
#include "tests/capture/capture_harness.h"

namespace {

// One AAC frame: the audio stream may end up to this much past the video.
constexpr double kAacFrameSeconds = 1024.0 / 44100.0;

struct VideoCase {
  const char* name;
  std::vector<std::string> options;
  int width, height, fps;
  int frames;  // frames n with from <= Trunc(n * 1000 / fps) < to
};

void PrintTo(const VideoCase& c, std::ostream* os) {
  *os << c.name;
}

class VideoTest : public testing::TestWithParam<VideoCase> {};

TEST_P(VideoTest, StreamsFrameCountAndDurationFollowTheOptions) {
  const VideoCase& c = GetParam();
  const std::string video = WorkFolder(std::string("video-") + c.name) + "/show.mp4";
  std::vector<std::string> arguments = c.options;
  arguments.insert(arguments.end(), {"--quiet", "--fixed", "-o", video});
  const RunResult run = RunCapture(arguments);
  ASSERT_EQ(run.status, 0) << run.errors;

  const double seconds = static_cast<double>(c.frames) / c.fps;
  auto picture = Probe(video, "v:0");
  EXPECT_EQ(picture["codec_name"], "h264");
  EXPECT_EQ(picture["width"], std::to_string(c.width));
  EXPECT_EQ(picture["height"], std::to_string(c.height));
  EXPECT_EQ(picture["r_frame_rate"], std::to_string(c.fps) + "/1");
  EXPECT_EQ(picture["nb_read_frames"], std::to_string(c.frames));
  EXPECT_NEAR(std::stod(picture["duration"]), seconds, 0.001);

  auto sound = Probe(video, "a:0");
  EXPECT_EQ(sound["codec_name"], "aac");
  EXPECT_EQ(sound["sample_rate"], "44100");
  EXPECT_EQ(sound["channels"], "2");
  EXPECT_NEAR(std::stod(sound["duration"]), seconds, kAacFrameSeconds);
}

INSTANTIATE_TEST_SUITE_P(
    Table, VideoTest,
    testing::Values(
        VideoCase{
            "two_seconds", {"--size", "640x480", "--fps", "30", "--to", "2000"}, 640, 480, 30, 60},
        // 1000 <= 40n < 1500: frames 25..37.
        VideoCase{"cut",
                  {"--size", "640x480", "--fps", "25", "--from", "1000", "--to", "1500"},
                  640,
                  480,
                  25,
                  13},
        VideoCase{"default_size_and_rate", {"--to", "500"}, 800, 600, 60, 30}),
    [](const testing::TestParamInfo<VideoCase>& info) { return info.param.name; });

// A moment inside each segment of the fixed schedule, with the scene it
// shows. The greetings and the credits run in two segments each with the same
// scene; a picture is compared with the nearest segments of other scenes.
struct SceneMoment {
  int ms;  // a multiple of 100: a frame of the 10 fps capture
  const char* scene;
};

constexpr SceneMoment kMoments[] = {
    {10000, "opening"},    {22700, "tube"},     {26100, "swarm"},    {32200, "stream"},
    {42300, "mosaic"},     {50800, "flyover"},  {59400, "swarm"},    {69600, "plasma"},
    {77800, "tube"},       {87100, "blob"},     {93900, "swarm"},    {98100, "beams"},
    {104900, "swarm"},     {111800, "flyover"}, {118600, "plasma"},  {126000, "greetings"},
    {133200, "greetings"}, {141100, "credits"}, {150500, "credits"},
};

// Not blank: the grey levels spread at least this much (0..255).
constexpr double kMinSpread = 10.0;
// Another scene: at least this mean difference per channel (0..255); the
// closest neighbours measured here differ by over 30.
constexpr double kMinSceneDifference = 8.0;

// The whole show at a low frame rate: 10 fps still gives every scene's setup
// a frame, since each setup occupies 101 consecutive milliseconds.
TEST(WholeShowVideo, EndsWithTheShowAndShowsEveryScene) {
  const std::string video = WorkFolder("whole-show") + "/show.mp4";
  const RunResult run =
      RunCapture({"--quiet", "--fixed", "--size", "640x480", "--fps", "10", "-o", video});
  ASSERT_EQ(run.status, 0) << run.errors;

  // The show stops after the first frame at or past 155120 ms: frame 1552.
  auto picture = Probe(video, "v:0");
  EXPECT_EQ(picture["nb_read_frames"], "1553");
  EXPECT_NEAR(std::stod(picture["duration"]), 155.3, 0.001);
  auto sound = Probe(video, "a:0");
  EXPECT_NEAR(std::stod(sound["duration"]), 155.3, kAacFrameSeconds);

  std::vector<Picture> stills(std::size(kMoments));
  for (size_t i = 0; i < std::size(kMoments); ++i) {
    ASSERT_TRUE(VideoFrame(video, kMoments[i].ms / 1000.0, 640, 480, stills[i])) << kMoments[i].ms;
    EXPECT_GT(GreySpread(stills[i]), kMinSpread) << "blank at " << kMoments[i].ms;
  }
  for (size_t i = 0; i < std::size(kMoments); ++i) {
    for (int step : {-1, 1}) {
      size_t j = i;
      do j += step;
      while (j < std::size(kMoments) &&
             std::string(kMoments[j].scene) == std::string(kMoments[i].scene));
      if (j >= std::size(kMoments)) continue;
      EXPECT_GT(MeanDifference(stills[i], stills[j]), kMinSceneDifference)
          << kMoments[i].scene << " at " << kMoments[i].ms << " against " << kMoments[j].scene
          << " at " << kMoments[j].ms;
    }
  }
}

}  // namespace

namespace {

// Squared difference of the video's sound, shifted by `shift` frames against
// the soundtrack, relative to the soundtrack's energy over the same frames
// (mono mix, frames [begin, end) of the video's sound).
double RelativeError(const std::vector<int16_t>& sound, const std::vector<int16_t>& soundtrack,
                     int64_t soundtrackStart, int64_t shift, int64_t begin, int64_t end) {
  double error = 0, energy = 0;
  for (int64_t i = begin; i < end; ++i) {
    const int64_t j = soundtrackStart + i + shift;
    const double heard = sound[2 * i] + sound[2 * i + 1];
    const double meant = soundtrack[2 * j] + soundtrack[2 * j + 1];
    error += (heard - meant) * (heard - meant);
    energy += meant * meant;
  }
  return energy > 0 ? error / energy : 1e9;
}

// The sound of a cut is the soundtrack from the first frame's moment on, to
// the sample: 10000 ms is sample 441000, and 2 s of it follow. A shift of
// 10 ms either way must match clearly worse than no shift.
TEST(VideoSound, IsTheSoundtrackFromTheFirstFrameOn) {
  const std::string video = WorkFolder("video-sound") + "/cut.mp4";
  const RunResult run = RunCapture({"--quiet", "--fixed", "--size", "640x480", "--fps", "25",
                                    "--from", "10000", "--to", "12000", "-o", video});
  ASSERT_EQ(run.status, 0) << run.errors;

  DecodedAudio soundtrack;
  ASSERT_EQ(DecodeMp3File("data/raredaz.mp3", 44100, soundtrack), Mp3Status::Ok);
  const std::vector<int16_t> sound = VideoSound(video);
  const int64_t frames = static_cast<int64_t>(sound.size() / 2);
  ASSERT_NEAR(frames, 88200, 1024);

  // The middle second, away from the codec's ramp at both ends.
  const int64_t begin = 22050, end = 66150;
  const double aligned = RelativeError(sound, soundtrack.samples, 441000, 0, begin, end);
  EXPECT_LT(aligned, 0.05);
  for (int64_t shift : {-441, -44, -5, 5, 44, 441}) {
    EXPECT_GT(RelativeError(sound, soundtrack.samples, 441000, shift, begin, end), aligned * 2)
        << "shift " << shift;
  }
}

// The plan line names the picture's place and cost in a frame of another
// shape or drawn larger, and x264's settings with the expected size for the
// default one only (the size was measured for it).
struct PlanCase {
  const char* name;
  std::vector<std::string> options;
  const char* plan;  // part of the plan line
};

void PrintTo(const PlanCase& c, std::ostream* os) {
  *os << c.name;
}

class PlanTest : public testing::TestWithParam<PlanCase> {};

TEST_P(PlanTest, NamesTheDrawingAndTheEncoding) {
  const PlanCase& c = GetParam();
  const std::string video = WorkFolder(std::string("plan-") + c.name) + "/one.mp4";
  std::vector<std::string> arguments = {"--to", "17", "-o", video};
  arguments.insert(arguments.end(), c.options.begin(), c.options.end());
  const RunResult run = RunCapture(arguments);
  ASSERT_EQ(run.status, 0) << run.errors;
  const std::string plan = run.errors.substr(0, run.errors.find('\n'));
  EXPECT_NE(plan.find(c.plan), std::string::npos) << plan;
}

INSTANTIATE_TEST_SUITE_P(
    Table, PlanTest,
    testing::Values(
        PlanCase{"supersampled",
                 {"--size", "1080p", "--supersample", "2"},
                 "1920x1080 (picture 1440x1080 drawn at 2880x2160: 4x the drawing time, "},
        PlanCase{"pillarbox", {"--size", "1280x720"}, "1280x720 (picture 960x720, "},
        PlanCase{"default_quality",
                 {"--size", "320x240"},
                 "x264 faster CRF 20.7, about 1 kB (0 to 1 kB) -> "},
        PlanCase{"expert",
                 {"--size", "320x240", "--crf", "20.5", "--preset", "slow"},
                 "x264 slow CRF 20.5 -> "}),
    [](const testing::TestParamInfo<PlanCase>& info) { return info.param.name; });

}  // namespace
