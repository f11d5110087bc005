// NSAutoreleasePool: each thread has its own stack of pools, and releasing a pool frees what was
// autoreleased inside it, pools above it included.

#include <gtest/gtest.h>

#include <thread>

#include "runtime/simmac.h"

namespace {

// Counts the payloads that exist, which shows when an object is really freed. The tests compare it
// with a value taken at their start, since one of them leaks an object on purpose.
struct Tracked : simmac::Payload {
  static inline int alive = 0;
  Tracked() { ++alive; }
  ~Tracked() override { --alive; }
};

Class trackedClass() {
  // Defined once, on first use: DefineClass aborts when the name is taken.
  static Class cls = simmac::DefineClass("AutoreleaseProbe", "NSObject", simmac::MakePayload<Tracked>);
  return cls;
}

id newPool() { return simmac::Send<id>(simmac::Send<id>(objc_getClass("NSAutoreleasePool"), "alloc"), "init"); }

TEST(Autorelease, PoolReleaseFreesItsObjectsAndCounts) {
  const simmac::RuntimeStats before = simmac::Stats();
  const int aliveBefore = Tracked::alive;
  id pool = newPool();
  EXPECT_EQ(simmac::Stats().poolsCreated, before.poolsCreated + 1);
  id obj = simmac::Send<id>(simmac::Send<id>(trackedClass(), "new"), "autorelease");
  id kept = simmac::Send<id>(simmac::Send<id>(trackedClass(), "new"), "autorelease");
  // This second reference is the test's own; the pool gives up only the one it was handed.
  simmac::Send<id>(kept, "retain");
  EXPECT_EQ(Tracked::alive, aliveBefore + 2);
  EXPECT_NE(obj, nullptr);
  // The pool held the only reference to obj, so that one dies here while kept survives with one
  // reference.
  simmac::Send<void>(pool, "release");
  EXPECT_EQ(Tracked::alive, aliveBefore + 1);
  EXPECT_EQ(simmac::Stats().poolsReleased, before.poolsReleased + 1);
  simmac::Send<void>(kept, "release");
  EXPECT_EQ(Tracked::alive, aliveBefore);
  EXPECT_EQ(simmac::Stats().liveObjects, before.liveObjects);
}

TEST(Autorelease, ReleasingAnOuterPoolDrainsTheInnerOnes) {
  const int aliveBefore = Tracked::alive;
  const int64_t liveBefore = simmac::Stats().liveObjects;
  const uint64_t releasedBefore = simmac::Stats().poolsReleased;
  id outer = newPool();
  id inner = newPool();
  simmac::Send<id>(simmac::Send<id>(trackedClass(), "new"), "autorelease");
  EXPECT_EQ(simmac::PoolDepth(), 2u);
  // Only the outer pool is messaged. The inner one is freed along with it, so it must not be
  // released again.
  simmac::Send<void>(outer, "release");
  EXPECT_EQ(simmac::PoolDepth(), 0u);
  EXPECT_EQ(Tracked::alive, aliveBefore);
  EXPECT_EQ(simmac::Stats().poolsReleased, releasedBefore + 2);
  // Both pool objects are gone as well.
  EXPECT_EQ(simmac::Stats().liveObjects, liveBefore);
  (void)inner;
}

TEST(Autorelease, PoolsBelongToTheirThread) {
  id mainPool = newPool();
  std::thread other([] {
    // The main thread's pool is open at this moment, yet it does not show here.
    EXPECT_EQ(simmac::PoolDepth(), 0u);
    id pool = newPool();
    simmac::Send<id>(simmac::Send<id>(trackedClass(), "new"), "autorelease");
    EXPECT_EQ(simmac::PoolDepth(), 1u);
    simmac::Send<void>(pool, "release");
  });
  other.join();
  EXPECT_EQ(simmac::PoolDepth(), 1u);
  simmac::Send<void>(mainPool, "release");
}

TEST(Autorelease, WithoutAPoolTheObjectIsLeakedAndCounted) {
  const uint64_t before = simmac::Stats().autoreleasedWithoutPool;
  // A pool left open by an earlier test would take the object and the count would not move.
  ASSERT_EQ(simmac::PoolDepth(), 0u);
  simmac::Send<id>(simmac::Send<id>(trackedClass(), "new"), "autorelease");
  EXPECT_EQ(simmac::Stats().autoreleasedWithoutPool, before + 1);
}

TEST(AutoreleaseDeathTest, MessagingAReleasedZombieAborts) {
  // This style runs the test again from its start in a fresh process, instead of continuing in a
  // fork of one that may have threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  id obj = simmac::Send<id>(trackedClass(), "new");
  // Marked while the reference is still held, so that the release below leaves a zombie to
  // message.
  simmac::Zombify(obj);
  simmac::Release(obj);
  EXPECT_DEATH(simmac::Send<id>(obj, "self"), "-\\[AutoreleaseProbe self\\]: message sent to deallocated instance");
}

}  // namespace
