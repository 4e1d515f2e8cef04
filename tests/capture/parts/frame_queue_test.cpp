// The writer thread: frames written in order, each as pushed, and a writer
// that fails at frame k stops the queue there whatever it throws.
#include "tools/capture/frame_queue.h"

#include <gtest/gtest.h>

#include <new>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr size_t kFrameBytes = 64;

enum class Failure { None, RuntimeError, OutOfMemory, NotAnException };

struct QueueCase {
  const char* name;
  size_t slots;
  int frames;  // pushed
  int failAt;  // the frame whose write fails; -1 for none
  Failure failure;
  const char* message;  // Error() after Finish
};

void PrintTo(const QueueCase& c, std::ostream* os) {
  *os << c.name;
}

class FrameQueueTest : public testing::TestWithParam<QueueCase> {};

TEST_P(FrameQueueTest, WritesInOrderUntilTheFirstFailure) {
  const QueueCase& c = GetParam();
  std::vector<int> written;  // the frames' first bytes, in the order written
  FrameQueue queue(kFrameBytes, c.slots, [&](const uint8_t* frame, int64_t index) {
    EXPECT_EQ(frame[kFrameBytes - 1], frame[0]) << "a frame copied in part";
    if (index == c.failAt) {
      switch (c.failure) {
        case Failure::RuntimeError:
          throw std::runtime_error("disk full");
        case Failure::OutOfMemory:
          throw std::bad_alloc();
        case Failure::NotAnException:
          throw 7;
        case Failure::None:
          break;
      }
    }
    written.push_back(frame[0]);
  });
  int refused = 0;
  for (int i = 0; i < c.frames; ++i) {
    const std::vector<uint8_t> frame(kFrameBytes, static_cast<uint8_t>(i));
    if (!queue.Push(frame.data())) ++refused;
  }
  const bool ok = queue.Finish();

  const int kept = c.failAt < 0 ? c.frames : c.failAt;
  ASSERT_EQ(static_cast<int>(written.size()), kept);
  for (int i = 0; i < kept; ++i) EXPECT_EQ(written[i], i);
  EXPECT_EQ(ok, c.failAt < 0);
  EXPECT_EQ(queue.Failed(), c.failAt >= 0);
  EXPECT_EQ(queue.Error(), c.message);
  // Pushes after the failure was seen are refused; the ones before it may
  // have been taken.
  EXPECT_LE(refused, c.failAt < 0 ? 0 : c.frames - c.failAt - 1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FrameQueueTest,
    testing::Values(QueueCase{"all_written", 4, 50, -1, Failure::None, ""},
                    QueueCase{"one_slot", 1, 20, -1, Failure::None, ""},
                    QueueCase{"first_fails", 4, 20, 0, Failure::RuntimeError, "disk full"},
                    QueueCase{"seventh_fails", 4, 30, 7, Failure::RuntimeError, "disk full"},
                    QueueCase{"last_fails", 2, 10, 9, Failure::RuntimeError, "disk full"},
                    QueueCase{"out_of_memory", 4, 30, 5, Failure::OutOfMemory, "std::bad_alloc"},
                    QueueCase{"not_an_exception", 4, 30, 3, Failure::NotAnException,
                              "frame 3 could not be written"}),
    [](const testing::TestParamInfo<QueueCase>& info) { return info.param.name; });

// Once the failure shows (Failed), every later push is refused at once and
// never reaches the writer: the capture stops drawing instead of handing
// frames to an output that is gone.
TEST(FrameQueue, RefusesEveryPushAfterAFailedWrite) {
  int writes = 0;
  FrameQueue queue(kFrameBytes, 4, [&](const uint8_t*, int64_t) {
    ++writes;
    throw std::runtime_error("disk full");
  });
  const std::vector<uint8_t> frame(kFrameBytes);
  ASSERT_TRUE(queue.Push(frame.data()));
  while (!queue.Failed()) std::this_thread::yield();
  for (int i = 0; i < 8; ++i) EXPECT_FALSE(queue.Push(frame.data())) << "push " << i;
  EXPECT_FALSE(queue.Finish());
  EXPECT_EQ(writes, 1);
  EXPECT_EQ(queue.Error(), "disk full");
}

// Finish ends the thread; the destructor after it does nothing more, and a
// queue destroyed unfinished still writes what it took.
TEST(FrameQueue, DestroyedUnfinishedWritesWhatItTook) {
  int written = 0;
  {
    FrameQueue queue(kFrameBytes, 3, [&](const uint8_t*, int64_t) { ++written; });
    const std::vector<uint8_t> frame(kFrameBytes);
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(queue.Push(frame.data()));
  }
  EXPECT_EQ(written, 10);
}

}  // namespace
