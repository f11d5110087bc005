#include "platform/mac/objc.h"

#include "platform/mac/foundation.h"

namespace tv::platform::mac {

Class classNamed(const std::string& name) { return objc_getClass(name.c_str()); }

SEL sel(const std::string& name) { return sel_registerName(name.c_str()); }

const CoreSelectors& coreSelectors() {
  static const CoreSelectors selectors{
      .alloc = sel("alloc"),
      .init = sel("init"),
      .release = sel("release"),
      .stringWithUTF8String = sel("stringWithUTF8String:"),
  };
  return selectors;
}

id nsString(std::string_view text) {
  // A NUL-terminated copy: the text ends at its first NUL byte, as C strings do.
  const std::string copy(text);
  return NSString::stringWithUTF8String(copy.c_str());
}

std::string utf8Text(id string) {
  if (string == nil) return {};
  const char* text = NSString::UTF8String(string);
  return text != nullptr ? std::string(text) : std::string();
}

Owned::~Owned() {
  if (object_ != nil) send<void>(object_, coreSelectors().release);
}

AutoreleasePool::AutoreleasePool() : pool_(Owned::adopt(NSObject::init(NSAutoreleasePool::alloc()))) {}

// Releasing the pool frees what was autoreleased in it.
AutoreleasePool::~AutoreleasePool() = default;

}  // namespace tv::platform::mac
