#pragma once
// Puts the navigation filter (see navigation_filter_rules.h) into the web view's content manager
// before the viewer page loads, so that a foreign main-frame load is refused before its request.
//
// The engine compiles the filter asynchronously into a store folder of the viewer's own; it is
// compiled and saved anew at every start and only what was just saved is used, so that a stored
// copy of other rules can never stand in for these. The wait is bounded: a filter that fails or
// does not come in time leaves the check of each main-frame response as the only guard, which
// still keeps foreign pages out of the window; the filter is then still added when it comes.

#include "base/error.h"

typedef struct _WebKitUserContentManager WebKitUserContentManager;

namespace tv::viewer::linux_shell {

inline constexpr int kNavigationFilterWaitMs = 5000;
// The name the filter is stored under; whatever is stored there is overwritten at every start.
inline constexpr const char* kNavigationFilterIdentifier = "viewer-navigation";

// Runs the main context until the filter is in place, it failed, or the bound has passed.
[[nodiscard]] Status InstallNavigationFilter(WebKitUserContentManager* manager);

}  // namespace tv::viewer::linux_shell
