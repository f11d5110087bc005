// Defining classes at run time with the semantics of the real runtime, class methods through
// metaclasses, and lookup through superclasses.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "runtime/simmac.h"

namespace {

// The two int results differ on purpose, so the number a send returns tells which implementation
// the lookup reached. Like any IMP, these take the receiver and the selector first.
int answer(id, SEL) { return 42; }
int otherAnswer(id, SEL) { return 7; }
const char* className(id, SEL) { return "class method"; }

TEST(Classes, AllocateRegisterAndLookUp) {
  Class object = objc_getClass("NSObject");
  ASSERT_NE(object, nullptr);
  Class cls = objc_allocateClassPair(object, "RuntimeProbeA", 0);
  ASSERT_NE(cls, nullptr);
  // Not findable before it is registered, and its name is taken already.
  EXPECT_EQ(objc_getClass("RuntimeProbeA"), nullptr);
  EXPECT_EQ(objc_allocateClassPair(object, "RuntimeProbeA", 0), nullptr);

  EXPECT_TRUE(class_addMethod(cls, sel_registerName("answer"), reinterpret_cast<IMP>(answer), "i@:"));
  // Adding a selector the class already has reports false and leaves the first implementation in
  // place, which is why the send below still gives 42 and not 7.
  EXPECT_FALSE(class_addMethod(cls, sel_registerName("answer"), reinterpret_cast<IMP>(otherAnswer), "i@:"));
  objc_registerClassPair(cls);
  EXPECT_EQ(objc_getClass("RuntimeProbeA"), cls);
  EXPECT_EQ(objc_allocateClassPair(object, "RuntimeProbeA", 0), nullptr);
  EXPECT_EQ(objc_allocateClassPair(object, "NSObject", 0), nullptr);

  // alloc hands over an owned reference, balanced by the release at the end of the test.
  id obj = simmac::Send<id>(simmac::Send<id>(cls, "alloc"), "init");
  EXPECT_EQ(object_getClass(obj), cls);
  EXPECT_STREQ(object_getClassName(obj), "RuntimeProbeA");
  EXPECT_EQ(simmac::Send<int>(obj, "answer"), 42);
  EXPECT_STREQ(method_getTypeEncoding(class_getInstanceMethod(cls, sel_registerName("answer"))), "i@:");
  simmac::Send<void>(obj, "release");
}

TEST(Classes, SubclassesInheritAndMayOverride) {
  Class base = objc_allocateClassPair(objc_getClass("NSObject"), "RuntimeProbeBase", 0);
  class_addMethod(base, sel_registerName("answer"), reinterpret_cast<IMP>(answer), "i@:");
  // The class of a class object is its metaclass, so a method added there answers messages to the
  // class itself. The encoding reads: returns a C string, receiver is a class, then the selector.
  class_addMethod(object_getClass(reinterpret_cast<id>(base)), sel_registerName("kind"),
                  reinterpret_cast<IMP>(className), "*#:");
  objc_registerClassPair(base);
  Class derived = objc_allocateClassPair(base, "RuntimeProbeDerived", 0);
  // Overriding an inherited method is allowed; only the class's own methods count.
  EXPECT_TRUE(class_addMethod(derived, sel_registerName("answer"), reinterpret_cast<IMP>(otherAnswer), "i@:"));
  objc_registerClassPair(derived);

  id b = simmac::Send<id>(base, "new");
  id d = simmac::Send<id>(derived, "new");
  EXPECT_EQ(simmac::Send<int>(b, "answer"), 42);
  EXPECT_EQ(simmac::Send<int>(d, "answer"), 7);
  // Class methods live in the metaclass and are inherited along the metaclass chain.
  EXPECT_STREQ(simmac::Send<const char*>(derived, "kind"), "class method");
  // The derived class has a metaclass too, although no class method was added to it.
  EXPECT_TRUE(class_isMetaClass(object_getClass(reinterpret_cast<id>(derived))));
  EXPECT_EQ(simmac::Send<id>(derived, "class"), reinterpret_cast<id>(derived));
  EXPECT_EQ(simmac::Send<id>(d, "class"), reinterpret_cast<id>(derived));
  EXPECT_TRUE(simmac::Send<BOOL>(d, "respondsToSelector:", sel_registerName("retain")));
  // An instance is looked up along its class and superclasses, not along the metaclasses, so the
  // class method that derived itself answers is unknown to d.
  EXPECT_FALSE(simmac::Send<BOOL>(d, "respondsToSelector:", sel_registerName("kind")));
  EXPECT_TRUE(simmac::Send<BOOL>(d, "isKindOfClass:", base));
  simmac::Release(b);
  simmac::Release(d);
}

TEST(Classes, ProtocolsAreKnownByNameOnceRegistered) {
  EXPECT_EQ(objc_getProtocol("RuntimeProbeProtocol"), nullptr);
  Protocol* p = objc_allocateProtocol("RuntimeProbeProtocol");
  ASSERT_NE(p, nullptr);
  // Between allocation and registration the name is reserved but cannot be looked up, as with
  // classes.
  EXPECT_EQ(objc_getProtocol("RuntimeProbeProtocol"), nullptr);
  EXPECT_EQ(objc_allocateProtocol("RuntimeProbeProtocol"), nullptr);
  objc_registerProtocol(p);
  EXPECT_EQ(objc_getProtocol("RuntimeProbeProtocol"), p);
  EXPECT_STREQ(protocol_getName(p), "RuntimeProbeProtocol");

  Class cls = objc_allocateClassPair(objc_getClass("NSObject"), "RuntimeProbeConforming", 0);
  EXPECT_TRUE(class_addProtocol(cls, p));
  EXPECT_FALSE(class_addProtocol(cls, p));
  EXPECT_FALSE(class_addProtocol(cls, nullptr));
  objc_registerClassPair(cls);
  EXPECT_TRUE(class_conformsToProtocol(cls, p));
  Class sub = objc_allocateClassPair(cls, "RuntimeProbeConformingSub", 0);
  objc_registerClassPair(sub);
  EXPECT_TRUE(class_conformsToProtocol(sub, p));
  unsigned int count = 0;
  // The returned array belongs to the caller and is released with free; the protocols in it are
  // not. A count of 1 also shows that the refused second adoption left no duplicate entry.
  Protocol** list = class_copyProtocolList(cls, &count);
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(list[0], p);
  free(list);
}

TEST(Classes, SelectorsAreInternedNames) {
  SEL a = sel_registerName("probe:with:");
  // The text lives in another buffer than the literal, so equal selectors prove that names are
  // matched by content while the results can be compared as pointers.
  std::string same = "probe:with:";
  EXPECT_EQ(sel_registerName(same.c_str()), a);
  EXPECT_STREQ(sel_getName(a), "probe:with:");
  EXPECT_NE(sel_registerName("probe:"), a);
}

// Returning 1 makes the sum of all results equal to the number of sends that reached this method.
int countedAnswer(id, SEL) { return 1; }

TEST(Classes, ConcurrentSendsWhileClassesAreDefined) {
  Class cls = objc_allocateClassPair(objc_getClass("NSObject"), "RuntimeProbeConcurrent", 0);
  class_addMethod(cls, sel_registerName("one"), reinterpret_cast<IMP>(countedAnswer), "i@:");
  objc_registerClassPair(cls);
  std::atomic<long> total{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    // The lambda captures cls and total by reference; both outlive the threads because the test
    // joins them before it returns.
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        id obj = simmac::Send<id>(cls, "new");
        // The reference count goes from 1 to 2 here and back to 0 with the two releases, so each
        // turn also exercises freeing an object.
        simmac::Send<id>(obj, "retain");
        total += simmac::Send<int>(obj, "one");
        simmac::Send<void>(obj, "release");
        simmac::Send<void>(obj, "release");
      }
    });
  }
  // Meanwhile the runtime's tables change.
  for (int i = 0; i < 200; ++i) {
    // Class names are process-wide and each can be allocated once, hence the number: i = 7 gives
    // RuntimeProbeLater7 with the method m7. Each is a subclass of the very class the threads are
    // messaging.
    std::string name = "RuntimeProbeLater" + std::to_string(i);
    Class later = objc_allocateClassPair(cls, name.c_str(), 0);
    class_addMethod(later, sel_registerName(std::string("m").append(std::to_string(i)).c_str()),
                    reinterpret_cast<IMP>(countedAnswer), "i@:");
    objc_registerClassPair(later);
  }
  // Joining comes before total is read, so every addition is in it: 8 threads of 2000 turns give
  // 16000.
  for (auto& t : threads) t.join();
  EXPECT_EQ(total.load(), 8 * 2000);
}

}  // namespace

namespace {

// This body is never run by the test; only the encoding passed along with it is checked, so its
// own signature need not match.
void anyMethod(id, SEL) {}

// A method the frameworks call is registered with the encoding its protocol declares, or the
// registration ends the process, naming both; offsets in the encoding do not count.
TEST(Classes, ProtocolMethodsNeedTheDeclaredEncoding) {
  Class cls = objc_allocateClassPair(objc_getClass("NSObject"), "RuntimeProbeEncodings", 0);
  ASSERT_NE(cls, nullptr);
  auto add = [&](const char* selector, const char* types) {
    return class_addMethod(cls, sel_registerName(selector), reinterpret_cast<IMP>(anyMethod), types);
  };
  // Without its digits this encoding is v@:@@@?, where the final @? stands for a block.
  EXPECT_TRUE(add("webView:decidePolicyForNavigationAction:decisionHandler:", "v48@0:8@16@24@?32"));
  EXPECT_TRUE(add("applicationShouldTerminateAfterLastWindowClosed:", "c24@0:8@16"));
  // The same B result is refused below for a selector whose protocol declares c; this selector has
  // no declared encoding to be compared with.
  EXPECT_TRUE(add("someSelectorOfOurOwn:", "B@:@"));
  struct Wrong {
    const char* selector;
    const char* types;
    // This text becomes part of a regular expression, so the question mark of a block has to be
    // escaped; unescaped it would make the preceding @ optional.
    const char* declared;
  };
  for (const Wrong& wrong : {
           Wrong{"webView:didReceiveAuthenticationChallenge:completionHandler:", "v@:@@@", "v@:@@@\\?"},
           Wrong{"applicationDidFinishLaunching:", "c@:@", "v@:@"},
           Wrong{"applicationShouldTerminateAfterLastWindowClosed:", "B@:@", "c@:@"},
           Wrong{"webView:createWebViewWithConfiguration:forNavigationAction:windowFeatures:", "v@:@@@@", "@@:@@@@"},
       }) {
    // The death statement runs in a child process, so the parent survives each refused
    // registration, goes on to the next case and can still register cls afterwards.
    EXPECT_DEATH(add(wrong.selector, wrong.types), std::string("registered with \"") + wrong.types +
                                                       "\"; the protocol [A-Za-z]+ declares \"" + wrong.declared)
        << wrong.selector;
  }
  objc_registerClassPair(cls);  // the runtime keeps what it registered
}

}  // namespace
