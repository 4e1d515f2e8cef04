/*
 * Tests ParticleBuffer::Create. Counts from zero up to kMaxParticles give a buffer with that Count
 * and every item zeroed, even when it could reuse a freed block that was filled with 0xA5, and
 * none of this makes a GL call. One more than the limit ends the process with exit code 1, a
 * report on stderr, and the same report in error.txt.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/brdParticle.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/platform_limits.h"

namespace {

using ParticleBufferTest = EngineTest;

TEST_F(ParticleBufferTest, AcceptsCountsUpToTheLimitAndStartsZero) {
  for (int count : {0, 200, 400, kMaxParticles}) {
    SCOPED_TRACE(count);
    // Dirty a block of the same size first, so that a buffer that merely
    // reuses freed memory without clearing it would show.
    ParticleBuffer* dirty = ParticleBuffer::Create(count);
    std::memset(static_cast<void*>(dirty->Items), 0xA5, sizeof dirty->Items);
    dirty->Free();

    ParticleBuffer* buffer = ParticleBuffer::Create(count);
    EXPECT_EQ(buffer->Count, count);
    // Every slot up to and including index kMaxParticles is checked, not only the first count, so
    // the clearing must cover the whole array whatever count was asked for.
    for (int i = 0; i <= kMaxParticles; ++i) {
      for (float slot : buffer->Items[i].Slots) ASSERT_EQ(slot, 0.0f) << "particle " << i;
      ASSERT_EQ(buffer->Items[i].BirthMs, 0) << "particle " << i;
    }
    buffer->Free();
  }
  EXPECT_TRUE(RecordingGl::Log().empty());
}

TEST_F(ParticleBufferTest, MoreThanTheLimitIsAFatalReport) {
  SKIP_ON_WINDOWS() << kChildScratchFolder;
  EXPECT_EXIT(ParticleBuffer::Create(kMaxParticles + 1), ::testing::ExitedWithCode(1),
              "brdParticle\nToo many Particles initialized");
  // The file holds the report with CRLF line ends and a blank line after the heading, while stderr
  // got plain "\n".
  EXPECT_EQ(ReadFile("error.txt"),
            "Sorry, but the following module had something to say:\r\n\r\n"
            "brdParticle\r\nToo many Particles initialized\r\n");
}

}  // namespace
