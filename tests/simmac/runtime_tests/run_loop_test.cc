// The main run loop serves performSelectorOnMainThread: from other threads in order and
// performSelector:withObject:afterDelay: timers no earlier than asked, each inside a pool.

#include <atomic>
#include <thread>
#include <vector>

#include "foundation/run_loop.h"
#include "foundation/scenario.h"
#include "runtime/simmac.h"
#include "runtime/trace.h"
#include "runtime_tests/frameworks.h"

namespace {

// These three vectors grow together, one entry for each call of record, and have no lock. They
// rely on record running on the main thread, where the run loop's conditions read them too.
std::vector<long> performed;
std::vector<bool> onMainThread;
std::vector<size_t> poolDepths;
// Zero means that the timer has not fired yet, so it is reset before the delayed perform is asked
// for.
double firedAt = 0;

// Notes the number, the thread and the pool depth of a call. A nil object is recorded as 0,
// because integerValue sent to nil answers zero.
void record(id, SEL, id number) {
  performed.push_back(simmac::Send<long>(number, "integerValue"));
  onMainThread.push_back(simmac::IsMainThread());
  poolDepths.push_back(simmac::PoolDepth());
}

void fired(id, SEL, id) { firedAt = simmac::MonotonicSeconds(); }

// Defines the receiver class once and shares it among the tests, which each make their own
// instance.
Class receiverClass() {
  static Class cls = [] {
    Class c = simmac::DefineClass("RunLoopProbe", "NSObject");
    simmac::InstanceMethod(c, "record:", record, "v@:@");
    simmac::InstanceMethod(c, "fired:", fired, "v@:@");
    return c;
  }();
  return cls;
}

TEST(RunLoop, PostsFromOtherThreadsRunOnTheMainThreadInOrder) {
  simmac::testing::LoadFrameworks();
  performed.clear();
  onMainThread.clear();
  poolDepths.clear();
  id receiver = simmac::Send<id>(receiverClass(), "new");
  // Posts 300 numbers without waiting while the main thread serves its loop, so posting and
  // performing can overlap.
  std::thread worker([receiver] {
    void* pool = objc_autoreleasePoolPush();
    for (long i = 0; i < 300; ++i) {
      id number = simmac::Send<id>(objc_getClass("NSNumber"), "numberWithInteger:", i);
      simmac::Send<void>(receiver, "performSelectorOnMainThread:withObject:waitUntilDone:", sel_registerName("record:"),
                         number, BOOL{0});
    }
    objc_autoreleasePoolPop(pool);
  });
  // The result is kept and checked only after the join. An assertion that left the test with the
  // thread still joinable would end the whole process.
  bool done = simmac::RunLoop::Main().RunUntil([] { return performed.size() == 300; }, 30);
  worker.join();
  ASSERT_TRUE(done);
  for (long i = 0; i < 300; ++i) EXPECT_EQ(performed[static_cast<size_t>(i)], i);
  for (bool main : onMainThread) EXPECT_TRUE(main);
  // The test pushes no pool on the main thread, so a depth of one means that each perform ran in a
  // single pool and that it was popped before the next.
  for (size_t depth : poolDepths) EXPECT_EQ(depth, 1u);
  simmac::Release(receiver);
}

// The main thread has to serve its loop while the worker is blocked in the call; otherwise neither
// could go on.
TEST(RunLoop, WaitUntilDoneFromAnotherThreadReturnsAfterThePerform) {
  simmac::testing::LoadFrameworks();
  performed.clear();
  id receiver = simmac::Send<id>(receiverClass(), "new");
  std::atomic<bool> returned{false};
  std::atomic<size_t> seenWhenReturned{0};
  std::thread worker([&] {
    void* pool = objc_autoreleasePoolPush();
    id number = simmac::Send<id>(objc_getClass("NSNumber"), "numberWithInteger:", 7L);
    simmac::Send<void>(receiver, "performSelectorOnMainThread:withObject:waitUntilDone:", sel_registerName("record:"),
                       number, BOOL{1});
    // The worker may read the vector here because its only perform has finished. A size of 0 would
    // mean that the call came back too early.
    seenWhenReturned = performed.size();
    returned = true;
    objc_autoreleasePoolPop(pool);
  });
  ASSERT_TRUE(simmac::RunLoop::Main().RunUntil([&] { return returned.load(); }, 30));
  worker.join();
  EXPECT_EQ(seenWhenReturned.load(), 1u);
  simmac::Release(receiver);
}

TEST(RunLoop, DelayedPerformFiresNoEarlierThanTheDelay) {
  simmac::testing::LoadFrameworks();
  firedAt = 0;
  id receiver = simmac::Send<id>(receiverClass(), "new");
  // Taken before the timer is requested, so the measured time covers the whole delay and cannot
  // come out too short through a late start.
  const double start = simmac::MonotonicSeconds();
  simmac::Send<void>(receiver, "performSelector:withObject:afterDelay:", sel_registerName("fired:"), nullptr, 0.2);
  simmac::Release(receiver);  // the timer keeps its target
  ASSERT_TRUE(simmac::RunLoop::Main().RunUntil([] { return firedAt != 0; }, 30));
  EXPECT_GE(firedAt - start, 0.2);
}

TEST(RunLoop, HeldPerformsWaitForTheReleaseAndThenRunInOrder) {
  simmac::testing::LoadFrameworks();
  performed.clear();
  id receiver = simmac::Send<id>(receiverClass(), "new");
  simmac::RunScenarioAction("perform-hold", "");
  // The counter runs on through the process, so the test compares with the value before its own
  // posts.
  const uint64_t heldBefore = simmac::TraceCount("perform.held");
  std::thread worker([receiver] {
    void* pool = objc_autoreleasePoolPush();
    for (long i = 0; i < 3; ++i) {
      id number = simmac::Send<id>(objc_getClass("NSNumber"), "numberWithInteger:", i);
      simmac::Send<void>(receiver, "performSelectorOnMainThread:withObject:waitUntilDone:", sel_registerName("record:"),
                         number, BOOL{0});
    }
    objc_autoreleasePoolPop(pool);
  });
  // Joining before the loop runs works because the posts do not wait. Afterwards all three are
  // known to be held, none merely on its way.
  worker.join();
  EXPECT_EQ(simmac::TraceCount("perform.held"), heldBefore + 3);
  // The main thread serves its loop meanwhile, but the held work does not come.
  EXPECT_FALSE(simmac::RunLoop::Main().RunUntil([] { return !performed.empty(); }, 0.2));
  // Without this the three performs would stay held and the next wait would run out.
  simmac::RunScenarioAction("perform-release", "");
  ASSERT_TRUE(simmac::RunLoop::Main().RunUntil([] { return performed.size() == 3; }, 30));
  EXPECT_EQ(performed, (std::vector<long>{0, 1, 2}));
  simmac::Release(receiver);
}

// Compares the same post from a thread without a pool and from one with a pool, using the
// runtime's count of objects autoreleased with no pool in place.
TEST(RunLoop, PerformingFromAThreadWithoutAPoolLeaksWhatFoundationAutoreleases) {
  simmac::testing::LoadFrameworks();
  performed.clear();
  id receiver = simmac::Send<id>(receiverClass(), "new");
  const uint64_t before = simmac::Stats().autoreleasedWithoutPool;
  std::thread bare([receiver] {
    simmac::Send<void>(receiver, "performSelectorOnMainThread:withObject:waitUntilDone:", sel_registerName("record:"),
                       static_cast<id>(nullptr), BOOL{0});
  });
  bare.join();
  EXPECT_GT(simmac::Stats().autoreleasedWithoutPool, before);
  // A second starting value, read after the first thread has ended, so that its leaks are not
  // charged to the thread with the pool.
  const uint64_t withPool = simmac::Stats().autoreleasedWithoutPool;
  std::thread pooled([receiver] {
    void* pool = objc_autoreleasePoolPush();
    simmac::Send<void>(receiver, "performSelectorOnMainThread:withObject:waitUntilDone:", sel_registerName("record:"),
                       static_cast<id>(nullptr), BOOL{0});
    objc_autoreleasePoolPop(pool);
  });
  pooled.join();
  EXPECT_EQ(simmac::Stats().autoreleasedWithoutPool, withPool);
  // Both posts are still served, pool or not, and this also keeps them from running into a later
  // test.
  ASSERT_TRUE(simmac::RunLoop::Main().RunUntil([] { return performed.size() == 2; }, 30));
  simmac::Release(receiver);
}

}  // namespace
