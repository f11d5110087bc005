/*
 * Makes an NSString through a copy, because a string_view need not end in the NUL that
 * stringWithUTF8String: reads up to.
 */
#include "viewer/mac/ns_string.h"

#include <string>

#include "platform/mac/foundation.h"

namespace tv::viewer::mac {

using namespace platform::mac;

id nsString(std::string_view text) {
  const std::string copy(text);
  return NSString::stringWithUTF8String(copy.c_str());
}

}  // namespace tv::viewer::mac
