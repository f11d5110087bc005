#pragma once
// The web view's navigation policy: the main frame shows only the portal's viewer page; other
// http and https addresses go to the default browser, everything else nowhere.

#include <string>

#include "platform/mac/objc_runtime.h"
#include "platform/mac/webkit.h"

namespace tv::viewer::mac {

inline constexpr auto kPolicyCancel = platform::mac::WKNavigationActionPolicy::Cancel;
inline constexpr auto kPolicyAllow = platform::mac::WKNavigationActionPolicy::Allow;

// The policy for a WKNavigationAction: frames inside the page load freely; the main frame and new
// windows only for the viewer page, other addresses are handed to openExternal and cancelled.
platform::mac::WKNavigationActionPolicy navigationPolicy(platform::mac::id action);

// The absolute address of the action's request; empty when any step gives null.
std::string urlOf(platform::mac::id action);

// Opens an http or https address with the system's open command, without waiting; other text and
// a failure to start the command are ignored.
void openExternal(const std::string& address);

// Calls a decision block once with the policy; a null block is not called.
void callPolicyHandler(platform::mac::id block, platform::mac::WKNavigationActionPolicy policy);

}  // namespace tv::viewer::mac
