#pragma once
// The Objective-C class TarvelindeViewerController, defined at run time. Its one instance is the
// application delegate, the script-message handler and the web view's navigation and UI delegate;
// its methods carry no state and reach the one application record directly.

#include "base/error.h"
#include "platform/mac/objc_runtime.h"
#include "viewer/mac/mac_shell.h"

namespace tv::viewer::mac {

inline constexpr const char* kControllerClassName = "TarvelindeViewerController";

// Defines and registers the class with its methods bound to record, and makes its one instance.
// The record must live as long as the process. A class of that name existing already, a protocol
// or a method that cannot be added, each fail with an error naming what failed.
Result<platform::mac::id> registerController(MacShell& record);

}  // namespace tv::viewer::mac
