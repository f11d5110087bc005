#include "platform/mac/objc.h"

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
  return send<id>(classNamed("NSString"), coreSelectors().stringWithUTF8String, copy.c_str());
}

std::string utf8Text(id string) {
  if (string == nil) return {};
  static const SEL utf8String = sel("UTF8String");
  const char* text = send<const char*>(string, utf8String);
  return text != nullptr ? std::string(text) : std::string();
}

AutoreleasePool::AutoreleasePool() {
  const CoreSelectors& selectors = coreSelectors();
  pool_ = send<id>(send<id>(classNamed("NSAutoreleasePool"), selectors.alloc), selectors.init);
}

AutoreleasePool::~AutoreleasePool() { send<void>(pool_, coreSelectors().release); }

}  // namespace tv::platform::mac
