// A capture depends on its options only: the same options give the same
// frames, and a range or a still is a cut from the whole capture.
#include <gtest/gtest.h>

#include "tests/capture/capture_harness.h"

namespace {

// Frames 400..411 at 20 fps: 20000..20550 ms, across the end of the opening
// (20369) into the first shuffled slot, with the beat background running.
constexpr int kFps = 20;
constexpr int kFirst = 400;
constexpr int kLast = 411;

std::vector<uint64_t> CaptureHashes(const std::string& name, const std::string& seed) {
  const std::string folder = WorkFolder(name);
  const RunResult run =
      RunCapture({"--quiet", "--size", "640x480", "--random", "--seed", seed, "--fps", "20",
                  "--from", "20000", "--to", "20600", "--frames", folder});
  EXPECT_EQ(run.status, 0) << run.errors;
  std::vector<uint64_t> hashes;
  for (int frame = kFirst; frame <= kLast; ++frame) {
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%06d.png", frame);
    Picture picture;
    EXPECT_TRUE(ReadPng(folder + name, picture)) << name;
    EXPECT_EQ(picture.width, 640);
    EXPECT_EQ(picture.height, 480);
    hashes.push_back(Fnv1a(picture.rgb));
  }
  char after[32];
  std::snprintf(after, sizeof after, "/frame-%06d.png", kLast + 1);
  Picture none;
  EXPECT_FALSE(ReadPng(folder + after, none)) << "a frame past --to was written";
  return hashes;
}

TEST(CaptureDeterminism, SameSeedAndRangeGiveIdenticalFrames) {
  const std::vector<uint64_t> first = CaptureHashes("same-a", "7");
  const std::vector<uint64_t> second = CaptureHashes("same-b", "7");
  EXPECT_EQ(first, second);
  // The frames move: equal hashes above are not those of a still picture.
  EXPECT_NE(first.front(), first.back());
}

// The still at a moment on the frame grid is the frame the whole capture
// draws there: a range and a still reach their first frame alike. 21000 ms is
// frame 210 at 10 fps, in the first shuffled slot of the fixed schedule.
TEST(CaptureDeterminism, StillIsTheFrameOfTheRangeAtThatMoment) {
  const std::string folder = WorkFolder("still-cut");
  const RunResult range = RunCapture({"--quiet", "--size", "640x480", "--fixed", "--fps", "10",
                                      "--from", "20900", "--to", "21200", "--frames", folder});
  ASSERT_EQ(range.status, 0) << range.errors;
  const RunResult still = RunCapture({"--quiet", "--size", "640x480", "--fixed", "--fps", "10",
                                      "--at", "21000", "--png", folder + "/still.png"});
  ASSERT_EQ(still.status, 0) << still.errors;

  Picture before, frame, after, picture;
  ASSERT_TRUE(ReadPng(folder + "/frame-000209.png", before));
  ASSERT_TRUE(ReadPng(folder + "/frame-000210.png", frame));
  ASSERT_TRUE(ReadPng(folder + "/frame-000211.png", after));
  ASSERT_TRUE(ReadPng(folder + "/still.png", picture));
  EXPECT_EQ(Fnv1a(picture.rgb), Fnv1a(frame.rgb));
  EXPECT_NE(Fnv1a(picture.rgb), Fnv1a(before.rgb));
  EXPECT_NE(Fnv1a(picture.rgb), Fnv1a(after.rgb));
}

}  // namespace
