#pragma once
// Only viewer documents may show in the main frame; frames inside the viewer page load freely; no
// second web view is ever made; http and https addresses that leave the viewer open in the
// default browser.
//
// WebKitGTK asks decide-policy for frame navigations too, without saying which frame. A main-frame
// load is told apart by what only it produces: the view's own load events and the main resource's
// response. Both stop a foreign main-frame load before it replaces the viewer page.

typedef struct _WebKitWebView WebKitWebView;

namespace tv::viewer::linux_shell {

void GuardNavigation(WebKitWebView* web);

}  // namespace tv::viewer::linux_shell
