// Which files a join takes: every part of one capture once, in order, and
// what it says of the files that are not.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/capture/join.h"
#include "tools/common/tool_main.h"

namespace {

// The capture text shared by every well-formed part. kOther differs only in --to, which is enough
// to make a part foreign.
const std::string kCapture = "--size 160x120 --fps 30 --from 0 --to 3000";
const std::string kOther = "--size 160x120 --fps 30 --from 0 --to 1000";

// Builds a labelled part whose file holds exactly the frames its label claims: frames 0 to 29 give
// 30.
GivenPart Part(const std::string& path, int k, int n, int64_t first, int64_t last,
               const std::string& capture = kCapture) {
  return {path, PartLabel{{k, n}, {first, last}, capture}, last - first + 1};
}

// Three parts of one capture, splitting frames 0 to 89 into runs of 30 with no gap between them.
const GivenPart kOne = Part("a.mp4", 1, 3, 0, 29);
const GivenPart kTwo = Part("b.mp4", 2, 3, 30, 59);
const GivenPart kThree = Part("c.mp4", 3, 3, 60, 89);

TEST(PlanJoin, TakesThePartsInTheirOrderWhateverTheirs) {
  // Given out of order, the plan still lists the paths by part number, 1/3 to 3/3.
  const JoinPlan plan = PlanJoin({kThree, kOne, kTwo});
  EXPECT_EQ(plan.paths, (std::vector<std::string>{"a.mp4", "b.mp4", "c.mp4"}));
  // The joined run goes from part 1's first frame to part 3's last.
  EXPECT_EQ(plan.frames, (FrameRun{0, 89}));
  EXPECT_EQ(plan.capture, kCapture);
  EXPECT_EQ(PlanJoin({Part("whole.mp4", 1, 1, 0, 89)}).paths,
            std::vector<std::string>{"whole.mp4"});
}

TEST(PlanJoin, RefusesAndSaysWhy) {
  // Here the label still says 30 frames, but the file holds 12. The expected messages show that
  // such a part is refused and then also counted as missing.
  GivenPart cut = kTwo;
  cut.frames = 12;
  // A file with no label at all, as std::nullopt.
  const GivenPart notAPart{"show.mp4", std::nullopt, 90};
  const struct {
    const char* what;
    std::vector<GivenPart> given;
    std::vector<std::string> said;
  } cases[] = {
      {"missing", {kOne, kThree}, {"part 2/3 missing"}},
      {"two missing", {kTwo}, {"parts 1/3, 3/3 missing"}},
      {"doubled",
       {kOne, kTwo, Part("b2.mp4", 2, 3, 30, 59), kThree},
       {"part 2/3 given 2 times (b.mp4, b2.mp4)"}},
      {"foreign capture",
       {kOne, Part("x.mp4", 2, 3, 10, 19, kOther), kTwo, kThree},
       {"x.mp4 is part 2/3 of another capture (" + kOther + ")"}},
      {"split otherwise",
       {kOne, kTwo, Part("y.mp4", 2, 4, 22, 44), kThree},
       {"y.mp4 is part 2/4 of this capture split in 4, not in 3"}},
      {"not a part", {kOne, kTwo, notAPart, kThree}, {"show.mp4 is not a part of a capture"}},
      {"cut short",
       {kOne, cut, kThree},
       {"b.mp4 holds 12 frames where its label says 30", "part 2/3 missing"}},
      {"gap between parts",
       {kOne, Part("b.mp4", 2, 3, 31, 59), kThree},
       {"part 2/3 starts at frame 31, not after part 1/3's last frame 29"}},
      {"all at once",
       {kOne, kOne, notAPart},
       {"part 1/3 given 2 times", "parts 2/3, 3/3 missing", "show.mp4 is not a part"}},
      // The capture most files belong to is the one joined: the lone part
      // of another capture is the foreign one, even when given first.
      {"the majority decides",
       {Part("x.mp4", 1, 3, 0, 9, kOther), kOne, kTwo, kThree},
       {"x.mp4 is part 1/3 of another capture"}},
  };
  // Every case must throw, with a message that starts with "cannot join: " and contains each
  // listed phrase, so a single refusal reports all the problems found together.
  for (const auto& c : cases) {
    try {
      PlanJoin(c.given);
      ADD_FAILURE() << c.what << ": joined";
    } catch (const tools::ToolError& error) {
      const std::string message = error.what();
      EXPECT_TRUE(message.starts_with("cannot join: ")) << message;
      for (const std::string& text : c.said) {
        EXPECT_NE(message.find(text), std::string::npos) << c.what << ": " << message;
      }
    }
  }
}

// A lone unlabelled file is refused too, rather than joined as a one-part capture.
TEST(PlanJoin, RefusesFilesWithNoPartAtAll) {
  EXPECT_THROW(PlanJoin({GivenPart{"a.mp4", std::nullopt, 10}}), tools::ToolError);
}

}  // namespace
