#pragma once
// Typed messages and the small Objective-C helpers: class lookup, selectors, NSString from text and
// back, owned references and autorelease pools.

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "platform/mac/objc_runtime.h"

namespace tv::platform::mac {

// The kinds of values that travel through a message. Anything else (a plain int, a C++ bool where
// BOOL is a signed char, nullptr_t) would be passed with the wrong width or not at all as the callee
// expects, so it does not compile.
template <class T>
concept MessageValue = std::same_as<T, id> || std::same_as<T, Class> || std::same_as<T, SEL> || std::same_as<T, BOOL> ||
                       std::same_as<T, NSInteger> || std::same_as<T, NSUInteger> || std::same_as<T, double> ||
                       std::same_as<T, const char*> || std::same_as<T, NSRect>;

// Results come back in registers; a large structure would need the separate struct-return entry,
// which nothing here calls.
template <class T>
concept MessageResult = std::same_as<T, void> || (MessageValue<T> && !std::same_as<T, NSRect>);

// Sends a message with objc_msgSend cast to the exact function type of the call.
template <MessageResult R = void, MessageValue... Args>
R send(id receiver, SEL selector, Args... args) {
  using Entry = R (*)(id, SEL, Args...);
  return reinterpret_cast<Entry>(&objc_msgSend)(receiver, selector, args...);
}

template <MessageResult R = void, MessageValue... Args>
R send(Class receiver, SEL selector, Args... args) {
  return send<R>(reinterpret_cast<id>(receiver), selector, args...);
}

// The class of that name, or nullptr when the runtime has none.
Class classNamed(const std::string& name);
// Registers the selector, or finds the one registered already.
SEL sel(const std::string& name);

// A selector name as a template argument, so that each name gets one registration of its own.
template <std::size_t N>
struct SelectorName {
  char text[N];
  consteval SelectorName(const char (&name)[N]) { std::copy_n(name, N, text); }
};

// The selector of that name, registered on first use and kept for the life of the process.
template <SelectorName Name>
SEL selector() {
  static const SEL registered = sel(Name.text);
  return registered;
}

// The selectors registered once for the life of the process.
struct CoreSelectors {
  SEL alloc;
  SEL init;
  SEL release;
  SEL stringWithUTF8String;
};
const CoreSelectors& coreSelectors();

// A new NSString with the text up to its first NUL byte, owned by the innermost autorelease pool.
id nsString(std::string_view text);
// The UTF-8 text of an NSString; empty for nil.
std::string utf8Text(id string);

// One reference to an object that is needed only for a while: released when the owner ends, on every
// way out of a scope. Objects that live until the process ends are kept as plain ids instead.
class Owned {
 public:
  Owned() = default;
  // Takes over the reference that making the object gave (alloc and init).
  static Owned adopt(id object) { return Owned(object); }
  Owned(Owned&& other) noexcept : object_(std::exchange(other.object_, nil)) {}
  Owned& operator=(Owned other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~Owned();

  id get() const { return object_; }

 private:
  explicit Owned(id object) : object_(object) {}
  id object_ = nil;
};

// A pool made on construction and released on destruction, on every way out of a scope.
class AutoreleasePool {
 public:
  AutoreleasePool();
  ~AutoreleasePool();
  AutoreleasePool(const AutoreleasePool&) = delete;
  AutoreleasePool& operator=(const AutoreleasePool&) = delete;

 private:
  Owned pool_;
};

// Runs the work inside a fresh autorelease pool and gives its result; the result is taken before the
// pool releases what the work obtained.
template <class Work>
auto withAutoreleasePool(Work&& work) {
  AutoreleasePool pool;
  return std::forward<Work>(work)();
}

}  // namespace tv::platform::mac
