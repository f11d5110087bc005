#pragma once
// Only viewer documents may show in the main frame; frames inside the viewer page load freely; no
// second web view is ever made; http and https addresses that leave the viewer open in the
// default browser.
//
// Three lines, the first one before any request: the navigation filter (navigation_filter.h)
// blocks every other main-frame document load in the engine, and the blocked address goes to the
// browser. WebKitGTK asks decide-policy for frame navigations too, without saying which frame, so
// the second line is the main resource's response, which the engine marks as the main frame's: a
// foreign one is refused there, before anything of it is shown. What neither sees (about:blank,
// data:, which have no request the filter could block and no response) is undone when it
// commits: back to the viewer page when it is the entry before, otherwise the last viewer address
// is loaded again.

#include <string>

typedef struct _WebKitWebView WebKitWebView;

namespace tv::viewer::linux_shell {

void GuardNavigation(WebKitWebView* web);

// The address that opened the view, with its one-time token. A reload (after the web process
// ended, or from the failure panel) loads the last viewer document the view committed, and this
// address only while none has.
void SetHandOffAddress(WebKitWebView* web, std::string address);
void ReloadViewer(WebKitWebView* web);

// True while the view's committed document is a viewer document. A change of the fragment or of
// the history entry inside that document does not change the document, so it changes nothing here.
bool ShowsViewerDocument(WebKitWebView* web);

}  // namespace tv::viewer::linux_shell
