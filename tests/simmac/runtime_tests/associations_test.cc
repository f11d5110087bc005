// Associated objects as the real runtime keeps them: per instance and key, retained or assigned,
// replaced and removed, and let go when their instance is freed.

#include <gtest/gtest.h>

#include "runtime/simmac.h"

namespace {

int freed = 0;
struct Counted : simmac::Payload {
  ~Counted() override { ++freed; }
};

Class countedClass() {
  static Class cls = simmac::DefineClass("AssociationProbe", "NSObject", simmac::MakePayload<Counted>);
  return cls;
}

id newCounted() { return simmac::Alloc(countedClass()); }

const char kFirst = 0;
const char kSecond = 0;

TEST(Associations, RetainedValuesLiveAsLongAsTheirInstanceOrUntilReplaced) {
  freed = 0;
  id owner = newCounted();
  id value = newCounted();
  id replacement = newCounted();
  EXPECT_EQ(objc_getAssociatedObject(owner, &kFirst), nullptr);

  objc_setAssociatedObject(owner, &kFirst, value, OBJC_ASSOCIATION_RETAIN_NONATOMIC);
  simmac::Release(value);  // the association holds the only reference now
  EXPECT_EQ(freed, 0);
  EXPECT_EQ(objc_getAssociatedObject(owner, &kFirst), value);
  EXPECT_EQ(objc_getAssociatedObject(owner, &kSecond), nullptr);

  // Replacing the value releases the old one.
  objc_setAssociatedObject(owner, &kFirst, replacement, OBJC_ASSOCIATION_RETAIN);
  simmac::Release(replacement);
  EXPECT_EQ(freed, 1);
  EXPECT_EQ(objc_getAssociatedObject(owner, &kFirst), replacement);

  // Freeing the instance frees its value after it.
  simmac::Release(owner);
  EXPECT_EQ(freed, 3);
}

TEST(Associations, AssignedValuesAreNeitherRetainedNorReleased) {
  freed = 0;
  id owner = newCounted();
  id value = newCounted();
  objc_setAssociatedObject(owner, &kFirst, value, OBJC_ASSOCIATION_ASSIGN);
  // Not an object at all: an assigned value is never sent a message.
  int plain = 0;
  objc_setAssociatedObject(owner, &kSecond, reinterpret_cast<id>(&plain), OBJC_ASSOCIATION_ASSIGN);
  EXPECT_EQ(objc_getAssociatedObject(owner, &kSecond), reinterpret_cast<id>(&plain));
  simmac::Release(owner);
  EXPECT_EQ(freed, 1);
  EXPECT_EQ(simmac::Send<id>(value, "self"), value);
  simmac::Release(value);
  EXPECT_EQ(freed, 2);
}

TEST(Associations, NilRemovesOneKeyAndRemoveAllTheRest) {
  freed = 0;
  id owner = newCounted();
  id first = newCounted();
  id second = newCounted();
  objc_setAssociatedObject(owner, &kFirst, first, OBJC_ASSOCIATION_RETAIN);
  objc_setAssociatedObject(owner, &kSecond, second, OBJC_ASSOCIATION_RETAIN);
  simmac::Release(first);
  simmac::Release(second);

  objc_setAssociatedObject(owner, &kFirst, nullptr, OBJC_ASSOCIATION_RETAIN);
  EXPECT_EQ(freed, 1);
  EXPECT_EQ(objc_getAssociatedObject(owner, &kFirst), nullptr);
  EXPECT_EQ(objc_getAssociatedObject(owner, &kSecond), second);

  objc_removeAssociatedObjects(owner);
  EXPECT_EQ(freed, 2);
  EXPECT_EQ(objc_getAssociatedObject(owner, &kSecond), nullptr);
  simmac::Release(owner);
  EXPECT_EQ(freed, 3);

  // A nil object has no associations.
  objc_setAssociatedObject(nullptr, &kFirst, nullptr, OBJC_ASSOCIATION_RETAIN);
  EXPECT_EQ(objc_getAssociatedObject(nullptr, &kFirst), nullptr);
}

}  // namespace
