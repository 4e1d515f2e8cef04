// Through the ES 3.0 layer, a frame of the show allocates nothing once the
// layer's buffers have grown to the show's largest frame: the whole fixed
// schedule is drawn once to let them grow, then again while the global
// operator new counts.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/mp3_decode.h"
#include "platform/headless/headless_platform.h"
#include "runtime/frame_clock.h"
#include "show/segments.h"
#include "tools/capture/offscreen_show.h"

namespace {
std::atomic<long> allocations{0};
}  // namespace

// The counting allocator hands out malloc blocks, so its deletes free them;
// the compiler cannot see that the two are paired.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  ++allocations;
  if (void* block = std::malloc(size ? size : 1)) return block;
  throw std::bad_alloc();
}
void operator delete(void* block) noexcept {
  std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
  std::free(block);
}

namespace {

// 10 fps: every scene's setup gets a frame.
constexpr int kFps = 10;

TEST(Gles3FrameBudget, NoFrameAllocatesOnceTheBuffersHaveGrown) {
  DecodedAudio soundtrack;
  ASSERT_EQ(DecodeMp3File("data/raredaz.mp3", 44100, soundtrack), Mp3Status::Ok);
  HeadlessPlatform platform(HeadlessGl::Es3);
  int64_t allocatingFrames = 0, firstAllocating = -1;
  {
    OffscreenShow show(platform, soundtrack, OffscreenShowSettings{});
    const int64_t frames = FirstFrameAt(kShowEndMs, kFps) + 1;
    for (int64_t frame = 0; frame < frames; ++frame) show.DrawFrame(FrameTimeMs(frame, kFps));

    for (int64_t frame = 0; frame < frames; ++frame) {
      const int32_t ms = FrameTimeMs(frame, kFps);
      const long before = allocations.load();
      show.DrawFrame(ms);
      if (allocations.load() != before) {
        ++allocatingFrames;
        if (firstAllocating < 0) firstAllocating = frame;
      }
    }
  }
  EXPECT_EQ(allocatingFrames, 0) << "first at " << FrameTimeMs(firstAllocating, kFps) << " ms";
}

}  // namespace
