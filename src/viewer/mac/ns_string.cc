#include "viewer/mac/ns_string.h"

#include <string>

#include "platform/mac/objc.h"

namespace tv::viewer::mac {

using namespace platform::mac;

id nsString(std::string_view text) {
  static const SEL stringWithUTF8String = sel("stringWithUTF8String:");
  const std::string copy(text);
  return send<id>(classNamed("NSString"), stringWithUTF8String, copy.c_str());
}

}  // namespace tv::viewer::mac
