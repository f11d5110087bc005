#include "viewer/request_queue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace tv::viewer {
namespace {

QueuedRequest WithRid(uint32_t rid) {
  QueuedRequest queued;
  queued.request.RID = rid;
  return queued;
}

TEST(RequestQueue, FirstInFirstOutUpToItsCapacity) {
  RequestQueue queue(3);
  for (uint32_t rid = 1; rid <= 3; ++rid) EXPECT_TRUE(queue.TryPut(WithRid(rid)));
  EXPECT_FALSE(queue.TryPut(WithRid(4)));
  EXPECT_EQ(queue.size(), 3u);
  EXPECT_EQ(queue.Take().request.RID, 1u);
  // The one taken no longer counts.
  EXPECT_TRUE(queue.TryPut(WithRid(5)));
  for (uint32_t rid : {2u, 3u, 5u}) EXPECT_EQ(queue.Take().request.RID, rid);
  EXPECT_EQ(queue.size(), 0u);
}

// A taker long past its watching window sleeps; a put must still wake it.
TEST(RequestQueue, ASleepingTakerIsWoken) {
  RequestQueue queue(4);
  auto taken = std::async(std::launch::async, [&] { return queue.Take().request.RID; });
  std::this_thread::sleep_for(RequestQueue::kSpinWindow * 200);
  ASSERT_TRUE(queue.TryPut(WithRid(7)));
  ASSERT_EQ(taken.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_EQ(taken.get(), 7u);
}

// Puts that meet the taker in every state (watching, going to sleep, asleep) all arrive, in order.
TEST(RequestQueue, NothingIsLostBetweenThreads) {
  constexpr uint32_t kCount = 20000;
  RequestQueue queue(256);
  auto taker = std::async(std::launch::async, [&] {
    for (uint32_t expected = 1; expected <= kCount; ++expected) {
      if (queue.Take().request.RID != expected) return expected;
    }
    return uint32_t{0};
  });
  for (uint32_t rid = 1; rid <= kCount; ++rid) {
    while (!queue.TryPut(WithRid(rid))) std::this_thread::yield();
    // Now and then long enough for the taker to fall asleep.
    if (rid % 1000 == 0) std::this_thread::sleep_for(RequestQueue::kSpinWindow * 4);
  }
  ASSERT_EQ(taker.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  EXPECT_EQ(taker.get(), 0u);
}

}  // namespace
}  // namespace tv::viewer
