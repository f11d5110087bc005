#pragma once
// The shell's NSString from UTF-8 text: through stringWithUTF8String:, ending at the first NUL.

#include <string_view>

#include "platform/mac/objc_runtime.h"

namespace tv::viewer::mac {

platform::mac::id nsString(std::string_view text);

}  // namespace tv::viewer::mac
