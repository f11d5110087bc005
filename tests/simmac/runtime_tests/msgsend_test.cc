// objc_msgSend must hand every argument over exactly as the caller passed it and give results back
// untouched, for any signature; a nil receiver answers zero in every result register.

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdint>
#include <string>

#include "runtime/simmac.h"

namespace {

// Four doubles take 32 bytes. The x86-64 System V convention passes a struct of that size by value
// on the stack, so a dispatcher that moved the stack pointer would make the method read the wrong
// bytes.
struct Rect {
  double x, y, w, h;
};
// Sixteen bytes of doubles, returned in the two vector result registers.
struct Point {
  double x, y;
};
// Two 8-byte integers, returned in the two integer result registers.
struct Pair {
  long first, second;
};

// What initWithRect saw in its latest call. The test reads it after the send, because the method's
// own result is only the receiver.
struct Received {
  Rect rect{};
  NSUInteger style = 0, backing = 0;
  BOOL defer = 0;
  uintptr_t frame = 0;
};
Received received;

id initWithRect(id self, SEL, Rect rect, NSUInteger style, NSUInteger backing, BOOL defer) {
  received.rect = rect;
  received.style = style;
  received.backing = backing;
  received.defer = defer;
  // With a frame pointer, the return address and the saved pointer take 16 bytes together, so the
  // frame address is a multiple of 16 exactly when the caller had the stack aligned.
  received.frame = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  return self;
}

// Six integer registers and eight vector registers are used up, the rest goes on the stack.
double manyArguments(id, SEL, long a, long b, long c, long d, double d1, double d2, double d3, double d4, double d5,
                     double d6, double d7, double d8, double d9, long e, long f, Rect r) {
  // Most arguments have a weight of their own, so a value arriving in the wrong place changes the
  // sum. d1 to d8 share the weight one; the test gives them different powers of two, so a lost or
  // doubled one still shows.
  return a + 2 * b + 3 * c + 4 * d + d1 + d2 + d3 + d4 + d5 + d6 + d7 + d8 + 100 * d9 + 1000 * e + 10000 * f + r.x +
         r.y * 10 + r.w * 100 + r.h * 1000;
}

// A variadic callee on x86-64 learns from the al register whether vector registers carry arguments
// and saves them only then. If the dispatcher overwrote al with zero, va_arg would read unsaved
// slots.
double variadicSum(id, SEL, int count, ...) {
  va_list args;
  va_start(args, count);
  double sum = 0;
  for (int i = 0; i < count; ++i) sum += va_arg(args, double);
  va_end(args);
  return sum;
}

Point pointResult(id, SEL, double x) { return Point{x, x * 2}; }
Pair pairResult(id, SEL, long x) { return Pair{x, -x}; }
BOOL boolResult(id, SEL, BOOL value) { return value; }
double doubleResult(id, SEL) { return 2.5; }

// Defines the probe class on first use and hands out the same one afterwards, so the tests can run
// in any order or alone without registering the name twice.
Class testClass() {
  static Class cls = [] {
    Class c = simmac::DefineClass("MsgSendProbe", "NSObject");
    simmac::InstanceMethod(c, "initWithContentRect:styleMask:backing:defer:", initWithRect,
                           "@@:{CGRect={CGPoint=dd}{CGSize=dd}}QQB");
    simmac::InstanceMethod(c, "many", manyArguments, "d@:");
    simmac::InstanceMethod(c, "sum:", variadicSum, "d@:i");
    simmac::InstanceMethod(c, "point:", pointResult, "{CGPoint=dd}@:d");
    simmac::InstanceMethod(c, "pair:", pairResult, "{Pair=qq}@:q");
    simmac::InstanceMethod(c, "bool:", boolResult, "B@:B");
    simmac::InstanceMethod(c, "double", doubleResult, "d@:");
    return c;
  }();
  return cls;
}

TEST(MsgSend, RectByValueAndScalarsArriveExactly) {
  id obj = simmac::Send<id>(testClass(), "alloc");
  // The rectangle travels on the stack, while the receiver, the selector and the three scalars
  // take five integer registers. The values all differ, apart from the zero flag, so a mix-up
  // cannot pass unnoticed.
  id result = simmac::Send<id>(obj, "initWithContentRect:styleMask:backing:defer:", Rect{1.5, -2.25, 1280, 800},
                               NSUInteger{15}, NSUInteger{2}, BOOL{0});
  EXPECT_EQ(result, obj);
  EXPECT_EQ(received.rect.x, 1.5);
  EXPECT_EQ(received.rect.y, -2.25);
  EXPECT_EQ(received.rect.w, 1280);
  EXPECT_EQ(received.rect.h, 800);
  EXPECT_EQ(received.style, 15u);
  EXPECT_EQ(received.backing, 2u);
  EXPECT_EQ(received.defer, 0);
  // The method sees the stack aligned as after a normal call.
  EXPECT_EQ(received.frame % 16, 0u);
  simmac::Release(obj);
}

TEST(MsgSend, StackArgumentsAndAllVectorRegisters) {
  id obj = simmac::Send<id>(testClass(), "new");
  double got = simmac::Send<double>(obj, "many", 1L, 2L, 3L, 4L, 0.5, 0.25, 0.125, 1.0, 2.0, 4.0, 8.0, 16.0, 3.0, 5L,
                                    7L, Rect{1, 2, 3, 4});
  // The same weights written out by hand: 30 from the integers, 31.875 from d1 to d8, 75300 from
  // d9, e and f, and 4321 from the rectangle, together 79682.875. Each term is exact in binary, so
  // comparing for equality is sound.
  double want = 1 + 4 + 9 + 16 + 0.5 + 0.25 + 0.125 + 1 + 2 + 4 + 8 + 16 + 300 + 5000 + 70000 + 1 + 20 + 300 + 4000;
  EXPECT_EQ(got, want);
  simmac::Release(obj);
}

TEST(MsgSend, VariadicMethodsKeepTheVectorCount) {
  id obj = simmac::Send<id>(testClass(), "new");
  using Fn = double (*)(id, SEL, int, ...);
  // Calling through a variadic function type makes the compiler put the number of vector registers
  // used, here three, into al. The sum is 1.5 + 2.5 + 4.0 = 8.
  double sum = reinterpret_cast<Fn>(&objc_msgSend)(obj, sel_registerName("sum:"), 3, 1.5, 2.5, 4.0);
  EXPECT_EQ(sum, 8.0);
  simmac::Release(obj);
}

// Covers a pair of vector registers, a pair of integer registers, a single small integer and a
// single double. Both halves of each pair differ, so a lost second register is noticed.
TEST(MsgSend, ResultsInEveryRegisterKind) {
  id obj = simmac::Send<id>(testClass(), "new");
  Point p = simmac::Send<Point>(obj, "point:", 3.0);
  EXPECT_EQ(p.x, 3.0);
  EXPECT_EQ(p.y, 6.0);
  Pair q = simmac::Send<Pair>(obj, "pair:", 9L);
  EXPECT_EQ(q.first, 9);
  EXPECT_EQ(q.second, -9);
  EXPECT_EQ(simmac::Send<BOOL>(obj, "bool:", BOOL{1}), 1);
  EXPECT_EQ(simmac::Send<double>(obj, "double"), 2.5);
  simmac::Release(obj);
}

TEST(MsgSend, NilReceiverAnswersZero) {
  id nil = nullptr;
  EXPECT_EQ(simmac::Send<id>(nil, "anything"), nullptr);
  EXPECT_EQ(simmac::Send<double>(nil, "double"), 0.0);
  // Fill the result registers first, so that a zero can only come from the nil path.
  id obj = simmac::Send<id>(testClass(), "new");
  ASSERT_EQ(simmac::Send<Point>(obj, "point:", 7.0).y, 14.0);
  Point p = simmac::Send<Point>(nil, "point:", 7.0);
  EXPECT_EQ(p.x, 0.0);
  EXPECT_EQ(p.y, 0.0);
  // The live call gives 5 and -5, so the zeros expected from nil below also cover the second
  // integer register.
  ASSERT_EQ(simmac::Send<Pair>(obj, "pair:", 5L).second, -5);
  Pair q = simmac::Send<Pair>(nil, "pair:", 5L);
  EXPECT_EQ(q.first, 0);
  EXPECT_EQ(q.second, 0);
  // The argument is 1, so a result that merely echoed it would fail.
  EXPECT_EQ(simmac::Send<BOOL>(nil, "bool:", BOOL{1}), 0);
  simmac::Release(obj);
}

TEST(MsgSendDeathTest, UnrecognizedSelectorAbortsNamingClassAndSelector) {
  // In this style the child process starts the test binary anew and runs only this test, so it
  // does not depend on threads left by earlier tests.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  id obj = simmac::Send<id>(testClass(), "new");
  // The pattern is a regular expression, hence the escaped brackets. An instance method is
  // reported with a minus sign, a class method with a plus sign.
  EXPECT_DEATH(simmac::Send<void>(obj, "noSuchThing:", nullptr),
               "-\\[MsgSendProbe noSuchThing:\\]: unrecognized selector");
  EXPECT_DEATH(simmac::Send<void>(testClass(), "noSuchClassThing"),
               "\\+\\[MsgSendProbe noSuchClassThing\\]: unrecognized selector");
  simmac::Release(obj);
}

}  // namespace
