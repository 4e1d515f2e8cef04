// The MP4 writer's end: what ffmpeg did decides success, not only its exit
// status, and a run given up stops feeding it at once. ffmpeg is a script
// here, put first on PATH, that plays one way of ending.
#include "tools/capture/video_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "tools/capture/pixels.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 8;
constexpr int kHeight = 4;
constexpr VideoFormat kFormat = {kWidth, kHeight, 60, {"ultrafast", 230}};

// Takes all it is sent on both inputs, as ffmpeg does before it ends.
constexpr const char* kReadAll = "cat > /dev/null; cat <&3 > /dev/null\n";
// The smallest whole MP4: file type, index and media boxes of 8 bytes each.
constexpr const char* kWholeFile =
    "printf '\\0\\0\\0\\010ftyp\\0\\0\\0\\010moov\\0\\0\\0\\010mdat' > /dev/fd/4\n";

// A folder with the script as ffmpeg, first on PATH while it lives.
class FakeFfmpeg {
 public:
  FakeFfmpeg(const std::string& name, const std::string& body)
      : folder_(fs::path(QUILLHAVEN_BINARY_DIR) / "tests" / "capture-parts" / name),
        oldPath_(std::getenv("PATH")) {
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    std::ofstream(folder_ / "ffmpeg") << "#!/bin/sh\n" << body;
    fs::permissions(folder_ / "ffmpeg", fs::perms::owner_all);
    setenv("PATH", (folder_.string() + ":" + oldPath_).c_str(), 1);
    output_ = open((folder_ / "out.mp4").c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  }
  ~FakeFfmpeg() {
    close(output_);
    setenv("PATH", oldPath_.c_str(), 1);
  }
  const fs::path& Folder() const { return folder_; }
  int Output() const { return output_; }

 private:
  fs::path folder_;
  std::string oldPath_;
  int output_ = -1;
};

DecodedAudio Silence(double seconds) {
  DecodedAudio audio;
  audio.rate = 44100;
  audio.frames = static_cast<int64_t>(seconds * audio.rate);
  audio.samples.assign(static_cast<size_t>(audio.frames) * 2, 0);
  return audio;
}

struct EndCase {
  const char* name;
  std::string script;
  bool ok;
  const char* message;  // part of Finish's message when not ok
};

void PrintTo(const EndCase& c, std::ostream* os) {
  *os << c.name;
}

class VideoEndTest : public testing::TestWithParam<EndCase> {};

TEST_P(VideoEndTest, SucceedsOnlyWithAWholeFileAndNoError) {
  const EndCase& c = GetParam();
  FakeFfmpeg ffmpeg(std::string("end-") + c.name, c.script);
  const DecodedAudio soundtrack = Silence(1);
  VideoOutput video;
  std::string error;
  ASSERT_TRUE(video.Start(ffmpeg.Output(), kFormat, soundtrack, 0, soundtrack.frames, error))
      << error;
  const std::vector<uint8_t> frame(kWidth * kHeight * kBgrxBytes, 0x40);
  for (int i = 0; i < 3; ++i) video.WriteFrame(frame.data());
  EXPECT_EQ(video.Finish(error), c.ok) << error;
  if (!c.ok) {
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, VideoEndTest,
    testing::Values(
        EndCase{"whole", std::string(kReadAll) + kWholeFile, true, ""},
        // What ffmpeg does when the end of the file cannot be written.
        EndCase{"error_and_status_0",
                std::string(kReadAll) + kWholeFile +
                    "echo 'Error writing trailer of file:x.mp4: File too large' >&2\n",
                false, "ffmpeg reported an error (above) though it exited with status 0"},
        EndCase{"no_index",
                std::string(kReadAll) +
                    "printf '\\0\\0\\0\\010ftyp\\0\\0\\0\\020mdatmdatmdat' > /dev/fd/4\n",
                false, "the file ffmpeg wrote has no index"},
        EndCase{"nothing_written", kReadAll, false, "the file ffmpeg wrote is empty"},
        EndCase{"status_3", std::string(kReadAll) + "exit 3\n", false,
                "ffmpeg failed with exit status 3"},
        EndCase{"killed", std::string(kReadAll) + "kill -KILL $$\n", false,
                "ffmpeg was killed by signal"},
        // Stops reading at once: the frames and the soundtrack meet a
        // closed pipe.
        EndCase{"stops_reading", "exit 0\n", false, "the file ffmpeg wrote is empty"}),
    [](const testing::TestParamInfo<EndCase>& info) { return info.param.name; });

// A run given up after one frame: ffmpeg gets a little of the soundtrack,
// not all of it, and the output returns at once however much is left.
TEST(VideoOutput, AbandonedRunStopsFeedingTheSoundtrack) {
  // Reads the soundtrack slowly, as ffmpeg does, until its end.
  FakeFfmpeg ffmpeg("abandoned",
                    "cd \"$(dirname \"$0\")\"; : > audio.raw\n"
                    "while :; do\n"
                    "  n=$(dd bs=44100 count=1 <&3 2>/dev/null | tee -a audio.raw | wc -c)\n"
                    "  [ \"$n\" -eq 0 ] && break\n"
                    "  sleep 0.02\n"
                    "done &\n"
                    "cat > /dev/null\nwait\n");
  const DecodedAudio soundtrack = Silence(60);
  const uintmax_t whole = soundtrack.samples.size() * sizeof(int16_t);
  {
    VideoOutput video;
    std::string error;
    ASSERT_TRUE(video.Start(ffmpeg.Output(), kFormat, soundtrack, 0, soundtrack.frames, error))
        << error;
    const std::vector<uint8_t> frame(kWidth * kHeight * kBgrxBytes, 0);
    ASSERT_TRUE(video.WriteFrame(frame.data()));
    // Polled: the script's reader of the soundtrack starts on its own time.
    while (!fs::exists(ffmpeg.Folder() / "audio.raw")) usleep(1000);
  }
  EXPECT_LT(fs::file_size(ffmpeg.Folder() / "audio.raw"), whole / 10);
}

// The show plays its soundtrack once, so a video running past its end hears
// silence there, not the start again.
TEST(VideoOutput, PastTheSoundtracksEndComesSilence) {
  FakeFfmpeg ffmpeg("past-the-end",
                    "cd \"$(dirname \"$0\")\"; cat <&3 > audio.raw & cat > /dev/null; wait\n" +
                        std::string(kWholeFile));
  DecodedAudio soundtrack = Silence(0.1);
  std::fill(soundtrack.samples.begin(), soundtrack.samples.end(), int16_t{0x1234});
  const int64_t end = 3 * soundtrack.frames + 5;
  VideoOutput video;
  std::string error;
  ASSERT_TRUE(video.Start(ffmpeg.Output(), kFormat, soundtrack, 0, end, error)) << error;
  const std::vector<uint8_t> frame(kWidth * kHeight * kBgrxBytes, 0);
  ASSERT_TRUE(video.WriteFrame(frame.data()));
  ASSERT_TRUE(video.Finish(error)) << error;

  std::ifstream file(ffmpeg.Folder() / "audio.raw", std::ios::binary);
  std::vector<int16_t> heard(static_cast<size_t>(end) * 2);
  file.read(reinterpret_cast<char*>(heard.data()), std::streamsize(heard.size() * 2));
  ASSERT_EQ(file.gcount(), std::streamsize(heard.size() * 2));
  const auto played = heard.begin() + std::ptrdiff_t(soundtrack.samples.size());
  EXPECT_TRUE(std::equal(heard.begin(), played, soundtrack.samples.begin()));
  EXPECT_TRUE(std::all_of(played, heard.end(), [](int16_t s) { return s == 0; }));
}

}  // namespace
