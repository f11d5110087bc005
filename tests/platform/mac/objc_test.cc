/*
 * Tests the helpers around the Objective-C runtime: the autorelease pool wrapper, the owning
 * pointer Owned, and the lookup of selectors and classes. Lifetimes are observed from two sides,
 * through a test class whose payload counts its live instances and through the simulated runtime's
 * pool statistics. Both counters are global, so the tests compare them with values taken at their
 * start.
 */
#include "platform/mac/objc.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>

#include "platform/mac/foundation.h"
#include "runtime/simmac.h"

namespace tv::platform::mac {
namespace {

// One payload belongs to each object of the test class, so alive tells how many of these objects
// exist.
struct Counted : simmac::Payload {
  static inline int alive = 0;
  Counted() { ++alive; }
  ~Counted() override { --alive; }
};

Class countedClass() {
  // The static makes the class get defined once, on the first call, however many tests use it.
  static Class cls = simmac::DefineClass("PoolTestObject", "NSObject", simmac::MakePayload<Counted>);
  return cls;
}

// A new object that only the current pool holds.
void autoreleasedObject() {
  id object = send<id>(send<id>(countedClass(), coreSelectors().alloc), coreSelectors().init);
  // Passes the reference gained by alloc to the pool, so the object lives until that pool is
  // released.
  send<id>(object, sel("autorelease"));
}

TEST(AutoreleasePool, WorkRunsInsideAFreshPoolThatIsReleasedAfterwards) {
  const simmac::RuntimeStats before = simmac::Stats();
  const int aliveBefore = Counted::alive;
  const int result = withAutoreleasePool([&] {
    EXPECT_EQ(simmac::PoolDepth(), 1u);
    autoreleasedObject();
    // The object must survive until the work ends, not just until the helper returns.
    EXPECT_EQ(Counted::alive, aliveBefore + 1);
    return 42;
  });
  EXPECT_EQ(result, 42);
  EXPECT_EQ(Counted::alive, aliveBefore);
  EXPECT_EQ(simmac::PoolDepth(), 0u);
  EXPECT_EQ(simmac::Stats().poolsCreated, before.poolsCreated + 1);
  EXPECT_EQ(simmac::Stats().poolsReleased, before.poolsReleased + 1);
}

// Release has to happen during stack unwinding, as the lambda never returns normally.
TEST(AutoreleasePool, IsReleasedWhenTheWorkThrows) {
  const simmac::RuntimeStats before = simmac::Stats();
  const int aliveBefore = Counted::alive;
  EXPECT_THROW(withAutoreleasePool([] {
                 autoreleasedObject();
                 throw std::runtime_error("work failed");
               }),
               std::runtime_error);
  EXPECT_EQ(Counted::alive, aliveBefore);
  EXPECT_EQ(simmac::PoolDepth(), 0u);
  EXPECT_EQ(simmac::Stats().poolsReleased, before.poolsReleased + 1);
}

TEST(Owned, ReleasesItsObjectOnceWhenTheLastOwnerEnds) {
  const int aliveBefore = Counted::alive;
  {
    Owned first = Owned::adopt(NSObject::init(NSObject::alloc(countedClass())));
    ASSERT_NE(first.get(), nil);
    EXPECT_EQ(Counted::alive, aliveBefore + 1);
    Owned second = std::move(first);
    // A moved-from owner is empty, so its end does not release the object a second time.
    EXPECT_EQ(first.get(), nil);
    Owned third;
    third = std::move(second);
    EXPECT_EQ(Counted::alive, aliveBefore + 1);
    // Assigning over an owner gives up what it held.
    third = Owned::adopt(NSObject::init(NSObject::alloc(countedClass())));
    // The new object exists before the old one is given up, so the count goes from one to two and
    // back to one.
    EXPECT_EQ(Counted::alive, aliveBefore + 1);
  }
  EXPECT_EQ(Counted::alive, aliveBefore);
  Owned none;  // owns nothing, releases nothing
}

TEST(ObjcHelpers, SelectorsAndClassesComeFromTheRuntime) {
  EXPECT_EQ(sel("drainQueue:"), sel_registerName("drainQueue:"));
  EXPECT_EQ(coreSelectors().stringWithUTF8String, sel("stringWithUTF8String:"));
  EXPECT_EQ(classNamed("NSObject"), objc_getClass("NSObject"));
  // An unknown class gives null and no failure, so callers can test for it.
  EXPECT_EQ(classNamed("NoSuchClassAnywhere"), nullptr);
  EXPECT_EQ(utf8Text(nil), "");
  // A typed message's selector is registered once, under its name.
  EXPECT_EQ(selector<"drainQueue:">(), sel("drainQueue:"));
  EXPECT_EQ(selector<"drainQueue:">(), selector<"drainQueue:">());
}

}  // namespace
}  // namespace tv::platform::mac
