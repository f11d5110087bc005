#pragma once
// The Objective-C class TarvelindeViewerController, defined at run time. Its one instance is the
// application delegate, the script-message handler and the web view's navigation and UI delegate.
// The class has no instance variables: each instance carries its application record as an
// associated object, which its methods act on.

#include "base/error.h"
#include "platform/mac/objc_runtime.h"
#include "viewer/mac/mac_shell.h"

namespace tv::viewer::mac {

inline constexpr const char* kControllerClassName = "TarvelindeViewerController";

// Defines and registers the class with its methods. A class of that name existing already, a
// protocol or a method that cannot be added, each fail with an error naming what failed.
[[nodiscard]] Result<platform::mac::Class> defineControllerClass();

// A new instance of the class whose methods act on record, which must outlive it.
platform::mac::id newController(platform::mac::Class cls, MacShell& record);

// Defines the class and makes its one instance for record, which must live as long as the process.
[[nodiscard]] Result<platform::mac::id> registerController(MacShell& record);

}  // namespace tv::viewer::mac
