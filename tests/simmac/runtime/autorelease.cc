// Reference counting, per-thread autorelease pools, and the two classes that the runtime brings
// along: the root class NSObject and NSAutoreleasePool.

#include <mutex>
#include <vector>

#include "runtime/internal.h"
#include "runtime/trace.h"

namespace simmac {

namespace {

// The autorelease pools of one thread: the objects in order, and where each pool begins.
struct ThreadPools {
  std::vector<id> objects;
  std::vector<size_t> marks;

  // A thread that ends drains what it still holds, as the real runtime does.
  ~ThreadPools() {
    if (!marks.empty()) popTo(0);
  }

  void popTo(size_t depth) {
    size_t mark = marks[depth];
    uint64_t popped = marks.size() - depth;
    marks.resize(depth);
    while (objects.size() > mark) {
      id obj = objects.back();
      objects.pop_back();
      Release(obj);
    }
    detail::countPoolReleased(popped);
  }
};

thread_local ThreadPools pools;

// Objects autoreleased with no pool in place: leaked, as on macOS, but kept reachable.
struct Leaked {
  std::mutex mu;
  std::vector<id> objects;
};
Leaked& leaked() {
  static Leaked* l = new Leaked;
  return *l;
}

struct PoolPayload : Payload {
  void* token = nullptr;
};

}  // namespace

id Autorelease(id obj) {
  if (obj == nullptr || IsClass(obj)) return obj;
  if (pools.marks.empty()) {
    detail::countAutoreleasedWithoutPool();
    Trace("runtime.autoreleaseWithoutPool", JsonObject().String("class", ClassName(obj)).str());
    std::lock_guard lock(leaked().mu);
    leaked().objects.push_back(obj);
    return obj;
  }
  pools.objects.push_back(obj);
  return obj;
}

size_t PoolDepth() { return pools.marks.size(); }

namespace {

id nsobjectAlloc(id self, SEL) { return Alloc(reinterpret_cast<Class>(self)); }
id nsobjectAllocWithZone(id self, SEL, void*) { return Alloc(reinterpret_cast<Class>(self)); }
id nsobjectNew(id self, SEL) { return Send<id>(Send<id>(self, "alloc"), "init"); }
id nsobjectSelf(id self, SEL) { return self; }
id nsobjectClass(id self, SEL) {
  return IsClass(self) ? self : reinterpret_cast<id>(object_getClass(self));
}
id nsobjectRetain(id self, SEL) { return Retain(self); }
void nsobjectRelease(id self, SEL) { Release(self); }
id nsobjectAutorelease(id self, SEL) { return Autorelease(self); }
NSUInteger nsobjectRetainCount(id self, SEL) {
  if (IsClass(self)) return ~NSUInteger{0};
  return static_cast<NSUInteger>(static_cast<detail::Instance*>(self)->refs.load());
}
BOOL nsobjectRespondsToSelector(id self, SEL, SEL query) { return RespondsTo(self, query) ? YES : NO; }
BOOL nsobjectIsKindOfClass(id self, SEL, Class cls) {
  for (Class c = object_getClass(self); c != nullptr; c = class_getSuperclass(c)) {
    if (c == cls) return YES;
  }
  return NO;
}
BOOL nsobjectConformsToProtocol(id self, SEL, Protocol* protocol) {
  return class_conformsToProtocol(object_getClass(self), protocol);
}

id poolInit(id self, SEL) {
  As<PoolPayload>(self)->token = objc_autoreleasePoolPush();
  return self;
}
void poolRelease(id self, SEL) {
  // Releasing a pool drains it (and any pool above it) and frees the pool object.
  objc_autoreleasePoolPop(As<PoolPayload>(self)->token);
  Release(self);
}
id poolAutorelease(id self, SEL) { Crash("*** -[NSAutoreleasePool autorelease]: Cannot autorelease an autorelease pool"); }
id poolRetain(id self, SEL) { Crash("*** -[NSAutoreleasePool retain]: Cannot retain an autorelease pool"); }

__attribute__((constructor)) void defineRootClasses() {
  Class object = DefineClass("NSObject", nullptr);
  ClassMethod(object, "alloc", nsobjectAlloc, "@#:");
  ClassMethod(object, "allocWithZone:", nsobjectAllocWithZone, "@#:^v");
  ClassMethod(object, "new", nsobjectNew, "@#:");
  InstanceMethod(object, "init", nsobjectSelf, "@@:");
  InstanceMethod(object, "self", nsobjectSelf, "@@:");
  InstanceMethod(object, "class", nsobjectClass, "#@:");
  InstanceMethod(object, "retain", nsobjectRetain, "@@:");
  InstanceMethod(object, "release", nsobjectRelease, "v@:");
  InstanceMethod(object, "autorelease", nsobjectAutorelease, "@@:");
  InstanceMethod(object, "retainCount", nsobjectRetainCount, "Q@:");
  InstanceMethod(object, "respondsToSelector:", nsobjectRespondsToSelector, "B@::");
  InstanceMethod(object, "isKindOfClass:", nsobjectIsKindOfClass, "B@:#");
  InstanceMethod(object, "conformsToProtocol:", nsobjectConformsToProtocol, "B@:@");
  DefineProtocol("NSObject");

  Class pool = DefineClass("NSAutoreleasePool", "NSObject", MakePayload<PoolPayload>);
  InstanceMethod(pool, "init", poolInit, "@@:");
  InstanceMethod(pool, "release", poolRelease, "v@:");
  InstanceMethod(pool, "drain", poolRelease, "v@:");
  InstanceMethod(pool, "autorelease", poolAutorelease, "@@:");
  InstanceMethod(pool, "retain", poolRetain, "@@:");
}

}  // namespace

}  // namespace simmac

extern "C" {

id objc_retain(id obj) { return simmac::Retain(obj); }
void objc_release(id obj) { simmac::Release(obj); }
id objc_autorelease(id obj) { return simmac::Autorelease(obj); }

void* objc_autoreleasePoolPush(void) {
  simmac::pools.marks.push_back(simmac::pools.objects.size());
  simmac::detail::countPoolCreated();
  // The token is the pool's depth on this thread, counted from 1.
  return reinterpret_cast<void*>(simmac::pools.marks.size());
}

void objc_autoreleasePoolPop(void* token) {
  size_t depth = reinterpret_cast<size_t>(token);
  if (depth == 0 || depth > simmac::pools.marks.size()) {
    simmac::Crash("objc_autoreleasePoolPop: the pool is not on this thread's pool stack");
  }
  simmac::pools.popTo(depth - 1);
}

}  // extern "C"
