// A capture cut into parts: the cuts by drawing cost, the part number on the
// command line, and the label a part carries.
#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

#include "tools/capture/parts.h"
#include "tools/common/tool_main.h"

namespace {

// Every part of every split tiles the frames: in order, each at least one
// frame, none left out.
TEST(PartOfCosts, PartsCoverEveryFrameOnce) {
  const std::vector<std::vector<int64_t>> costLists = {
      {5},
      std::vector<int64_t>(7, 1),
      {1, 1, 1, 1000, 1000, 1, 1, 1, 1},
      {0, 0, 0, 0, 0},  // no measured cost: counted as equal
      {1000000, 1, 1, 1, 1, 1, 1},
  };
  for (const std::vector<int64_t>& costs : costLists) {
    for (int n = 1; n <= static_cast<int>(costs.size()); ++n) {
      int64_t next = 40;
      for (int k = 1; k <= n; ++k) {
        const FrameRun run = PartOfCosts(costs, 40, {k, n});
        EXPECT_EQ(run.first, next) << k << "/" << n << " of " << costs.size();
        EXPECT_GE(run.Frames(), 1) << k << "/" << n;
        next = run.last + 1;
      }
      EXPECT_EQ(next, 40 + static_cast<int64_t>(costs.size())) << n << " parts";
    }
  }
}

// A light stretch then a heavy one fifty times costlier (the credits against
// the swarm): equal frame counts would give one part nearly all the work.
TEST(PartOfCosts, CutsWhereTheCostIsShared) {
  std::vector<int64_t> costs(600, 2);
  costs.insert(costs.end(), 300, 100);  // 600 * 2 + 300 * 100 = 31200
  const struct {
    int k, n;
    FrameRun run;
  } cases[] = {
      {1, 2, {0, 743}},    // 1200 + 144 * 100 = 15600, half
      {2, 2, {744, 899}},  //
      {1, 3, {0, 691}},    // 1200 + 92 * 100 = 10400, a third
      {2, 3, {692, 795}},  // to 20800
      {3, 3, {796, 899}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PartOfCosts(costs, 0, {c.k, c.n}), c.run) << c.k << "/" << c.n;
  }
}

TEST(ParsePartNumber, TakesKOfN) {
  EXPECT_EQ(ParsePartNumber("--part", "1/1"), (PartNumber{1, 1}));
  EXPECT_EQ(ParsePartNumber("--part", "3/8"), (PartNumber{3, 8}));
  EXPECT_EQ(ParsePartNumber("--part", "10000/10000"), (PartNumber{10000, 10000}));
  for (const char* bad :
       {"", "3", "0/3", "4/3", "3/", "/3", "1/0", "a/b", "1/10001", "1/3/4", "-1/3", " 1/3"}) {
    EXPECT_THROW(ParsePartNumber("--part", bad), tools::UsageError) << bad;
  }
}

// The parser takes the capture's own words back: the same capture.
TEST(CaptureText, IsReadBackAsTheSameOptions) {
  const std::vector<std::vector<std::string>> commands = {
      {},
      {"--size", "4k", "--supersample", "2", "--fixed", "--seed", "7"},
      {"--fps", "25", "--from", "1500", "--to", "9000", "--gl", "es3"},
      {"--quality", "best", "--size", "1920x1080"},
      {"--crf", "20.7", "--preset", "veryslow", "-o", "x.mp4", "-y", "-q"},
  };
  for (const std::vector<std::string>& words : commands) {
    const CaptureOptions options = ParseCaptureOptions(words);
    const std::string text = CaptureText(options);
    std::vector<std::string> back;
    for (size_t at = 0, space; at < text.size(); at = space + 1) {
      space = text.find(' ', at);
      if (space == std::string::npos) space = text.size();
      back.push_back(text.substr(at, space - at));
    }
    const CaptureOptions read = ParseCaptureOptions(back);
    EXPECT_EQ(CaptureText(read), text);
    EXPECT_EQ(read.width, options.width);
    EXPECT_EQ(read.height, options.height);
    EXPECT_EQ(read.supersample, options.supersample);
    EXPECT_EQ(read.playRandom, options.playRandom);
    EXPECT_EQ(read.seed, options.seed);
    EXPECT_EQ(read.fps, options.fps);
    EXPECT_EQ(read.fromMs, options.fromMs);
    EXPECT_EQ(read.toMs, options.toMs);
    EXPECT_EQ(read.gl, options.gl);
    EXPECT_EQ(read.quality.crfTenths, options.quality.crfTenths);
    EXPECT_STREQ(read.quality.preset, options.quality.preset);
  }
}

TEST(PartLabel, IsReadBackAndNothingElseIs) {
  const PartLabel label{{2, 3}, {300, 599}, CaptureText(ParseCaptureOptions({}))};
  const std::string text = PartLabelText(label);
  EXPECT_EQ(ParsePartLabel(text), label);
  const std::string head = "quillhaven-capture part 2/3, frames 300 to 599, of: ";
  const std::string others[] = {
      "",
      "Lavf59.27.100",
      head.substr(0, head.size() - 2),
      "quillhaven-capture part 4/3, frames 300 to 599, of: --fps 60",
      "quillhaven-capture part 2/3, frames 599 to 300, of: --fps 60",
      "quillhaven-capture part 2/3, frames 300 to 599x, of: --fps 60",
      "quillhaven-capture part 02/3, frames 300 to 599, of: --fps 60",
  };
  for (const std::string& other : others) {
    EXPECT_FALSE(ParsePartLabel(other)) << other;
  }
}

TEST(CaptureOptions, PartGoesWithAVideoOnly) {
  EXPECT_EQ(ParseCaptureOptions({"--part", "2/5", "-o", "p.mp4"}).part, (PartNumber{2, 5}));
  EXPECT_THROW(ParseCaptureOptions({"--part", "2/5", "--frames", "d"}), tools::UsageError);
  EXPECT_THROW(ParseCaptureOptions({"--part", "2/5", "--at", "5", "--png", "x.png"}),
               tools::UsageError);
}

}  // namespace
