#pragma once
// The C++ side of the simulated runtime, for the stand-in frameworks and the tests: classes whose
// instances carry a C++ payload, typed message sends, reference counting, and crash reporting in
// the words of the real runtime.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/objc.h"

namespace simmac {

// The C++ state of an instance of a stand-in class; destroyed with the object.
struct Payload {
  virtual ~Payload() = default;
};
using PayloadFactory = std::unique_ptr<Payload> (*)();

template <class T>
std::unique_ptr<Payload> MakePayload() {
  return std::make_unique<T>();
}

// Defines and registers a class of a stand-in framework. Aborts when the name is taken or the
// superclass is unknown. Instances made by +alloc get the payload of the nearest class with a
// factory.
Class DefineClass(const char* name, const char* superclass, PayloadFactory factory = nullptr);
Protocol* DefineProtocol(const char* name);

template <class Fn>
IMP ToImp(Fn* fn) {
  return reinterpret_cast<IMP>(fn);
}
// Aborts if the class has the selector already: the stand-ins define every method once.
void AddMethod(Class cls, const char* selector, IMP imp, const char* types);
void AddClassMethod(Class cls, const char* selector, IMP imp, const char* types);
template <class Fn>
void InstanceMethod(Class cls, const char* selector, Fn* fn, const char* types) {
  AddMethod(cls, selector, ToImp(fn), types);
}
template <class Fn>
void ClassMethod(Class cls, const char* selector, Fn* fn, const char* types) {
  AddClassMethod(cls, selector, ToImp(fn), types);
}

inline id AsId(Class cls) { return reinterpret_cast<id>(cls); }
Class RequireClass(const char* name);

// A new instance with one reference, as +alloc makes it.
id Alloc(Class cls);
Payload* PayloadOf(id obj);
template <class T>
T* As(id obj) {
  return dynamic_cast<T*>(PayloadOf(obj));
}

id Retain(id obj);
void Release(id obj);
id Autorelease(id obj);
// A released object that must never be messaged again: later messages abort as on macOS.
void Zombify(id obj);

// Objects the stand-ins hand out under CoreFoundation's create rule (a SecCertificateRef): CFRelease
// releases what was adopted here, and ignores the stand-ins' other CF values.
id AdoptCFObject(id obj);
bool ReleaseCFObject(const void* object);

bool IsClass(id obj);
std::string ClassName(id obj);
// Stable small number of an object for the trace; 0 for nil.
uint64_t ObjectNumber(id obj);
bool RespondsTo(id obj, SEL sel);
bool RespondsTo(id obj, const char* selector);
bool ConformsTo(id obj, const char* protocol);
std::vector<std::string> ProtocolNames(Class cls);

// The process's initial thread, where AppKit lives.
bool IsMainThread();
// Aborts, naming the method, when called off the main thread (AppKit and WebKit are main-thread only).
void RequireMainThread(const char* method);
// Traces, reports on stderr and aborts, as an uncaught exception or a runtime error would.
[[noreturn]] void Crash(std::string_view message);

template <class R = void, class Receiver, class... A>
R SendSel(Receiver receiver, SEL sel, A... args) {
  using Fn = R (*)(id, SEL, A...);
  return reinterpret_cast<Fn>(&objc_msgSend)(reinterpret_cast<id>(receiver), sel, args...);
}
template <class R = void, class Receiver, class... A>
R Send(Receiver receiver, const char* selector, A... args) {
  return SendSel<R>(receiver, sel_registerName(selector), args...);
}

// Holds one reference; releases it when dropped.
class Strong {
 public:
  Strong() = default;
  explicit Strong(id obj) : obj_(Retain(obj)) {}
  Strong(const Strong& other) : obj_(Retain(other.obj_)) {}
  Strong(Strong&& other) noexcept : obj_(std::exchange(other.obj_, nullptr)) {}
  Strong& operator=(Strong other) noexcept {
    std::swap(obj_, other.obj_);
    return *this;
  }
  ~Strong() { Release(obj_); }
  id get() const { return obj_; }
  explicit operator bool() const { return obj_ != nullptr; }

 private:
  id obj_ = nullptr;
};

struct RuntimeStats {
  uint64_t poolsCreated = 0;
  uint64_t poolsReleased = 0;
  int64_t liveObjects = 0;
  uint64_t autoreleasedWithoutPool = 0;
};
RuntimeStats Stats();
// Pools open on the calling thread.
size_t PoolDepth();

}  // namespace simmac
