#pragma once
// Start-up of the macOS application: frameworks, the application record, the controller, the
// shared application and its menu, then the run loop.

#include "base/error.h"
#include "platform/mac/library_loader.h"

namespace tv::viewer::mac {

inline constexpr const char* kAppKitPath = "/System/Library/Frameworks/AppKit.framework/AppKit";
inline constexpr const char* kWebKitPath = "/System/Library/Frameworks/WebKit.framework/WebKit";

// Does not return while the application runs; AppKit ends the process when it terminates. Gives an
// error for a framework that cannot be loaded or a controller class that cannot be defined.
[[nodiscard]] Status run(int argc, char** argv, platform::mac::LibraryLoader& loader);

}  // namespace tv::viewer::mac
