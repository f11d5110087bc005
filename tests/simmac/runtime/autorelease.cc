// Reference counting, per-thread autorelease pools, and the two classes that the runtime brings
// along: the root class NSObject and NSAutoreleasePool.

#include <mutex>
#include <vector>

#include "runtime/internal.h"
#include "runtime/trace.h"

namespace simmac {

namespace {

// The autorelease pools of one thread: the objects in order, and where each pool begins. A pool
// made as an NSAutoreleasePool object records that object as its owner.
struct ThreadPools {
  struct Level {
    size_t mark;
    id owner;
  };
  std::vector<id> objects;
  std::vector<Level> levels;

  // A thread that ends drains what it still holds, as the real runtime does.
  ~ThreadPools() {
    if (levels.empty()) return;
    id bottom = levels[0].owner;
    popTo(0);
    Release(bottom);
  }

  // Drains the pool at index depth and every pool above it; the pool objects above it are freed
  // too, the one at depth is its releaser's business.
  void popTo(size_t depth) {
    size_t mark = levels[depth].mark;
    uint64_t popped = levels.size() - depth;
    std::vector<id> owners;
    for (size_t i = depth + 1; i < levels.size(); ++i) {
      if (levels[i].owner != nullptr) owners.push_back(levels[i].owner);
    }
    levels.resize(depth);
    while (objects.size() > mark) {
      id obj = objects.back();
      objects.pop_back();
      Release(obj);
    }
    detail::countPoolReleased(popped);
    for (id owner : owners) Release(owner);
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
  if (pools.levels.empty()) {
    detail::countAutoreleasedWithoutPool();
    Trace("runtime.autoreleaseWithoutPool", JsonObject().String("class", ClassName(obj)).str());
    std::lock_guard lock(leaked().mu);
    leaked().objects.push_back(obj);
    return obj;
  }
  pools.objects.push_back(obj);
  return obj;
}

size_t PoolDepth() { return pools.levels.size(); }

namespace {

id nsobjectAlloc(id self, SEL) { return Alloc(reinterpret_cast<Class>(self)); }
id nsobjectAllocWithZone(id self, SEL, void*) { return Alloc(reinterpret_cast<Class>(self)); }
id nsobjectNew(id self, SEL) { return Send<id>(Send<id>(self, "alloc"), "init"); }
id nsobjectSelf(id self, SEL) { return self; }
id nsobjectClass(id self, SEL) { return IsClass(self) ? self : reinterpret_cast<id>(object_getClass(self)); }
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
  pools.levels.back().owner = self;
  return self;
}
void poolRelease(id self, SEL) {
  // Releasing a pool drains it (and any pool above it) and frees the pool object.
  objc_autoreleasePoolPop(As<PoolPayload>(self)->token);
  Release(self);
}
id poolAutorelease(id self, SEL) {
  Crash("*** -[NSAutoreleasePool autorelease]: Cannot autorelease an autorelease pool");
}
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
  simmac::pools.levels.push_back({simmac::pools.objects.size(), nullptr});
  simmac::detail::countPoolCreated();
  // The token is the pool's depth on this thread, counted from 1.
  return reinterpret_cast<void*>(simmac::pools.levels.size());
}

void objc_autoreleasePoolPop(void* token) {
  size_t depth = reinterpret_cast<size_t>(token);
  if (depth == 0 || depth > simmac::pools.levels.size()) {
    simmac::Crash("objc_autoreleasePoolPop: the pool is not on this thread's pool stack");
  }
  simmac::pools.popTo(depth - 1);
}

}  // extern "C"
