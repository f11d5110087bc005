#pragma once
// The menu bar: the application menu with its quit item and the edit menu with the four standard
// editing commands. No item has a target, so each action travels the responder chain.

#include "platform/mac/objc_runtime.h"

namespace tv::viewer::mac {

void buildMenu(platform::mac::id application);

}  // namespace tv::viewer::mac
