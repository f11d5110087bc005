#pragma once
// Only viewer documents may show in the main frame; frames inside the viewer page load freely; no
// second web view is ever made; http and https addresses that leave the viewer open in the
// default browser.
//
// WebKitGTK asks decide-policy for frame navigations too, without saying which frame. A main-frame
// load is told apart by what only it has: the main resource's response, which the engine marks as
// the main frame's. A foreign one is refused there, before anything of it is shown; the request
// itself has reached the foreign server by then, as the address goes to the browser anyway.

typedef struct _WebKitWebView WebKitWebView;

namespace tv::viewer::linux_shell {

void GuardNavigation(WebKitWebView* web);

}  // namespace tv::viewer::linux_shell
