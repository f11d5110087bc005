#pragma once
// Only viewer documents may show in the main frame; frames inside the viewer page load freely; no
// second web view is ever made; http and https addresses that leave the viewer open in the
// default browser.
//
// Before them all, the link guard (link_hand_off.h) refuses the page's links and forms that lead
// away before the engine starts the navigation, which would stop the document's loads. Then three
// lines, the first one before any request: the navigation filter (navigation_filter.h) blocks
// every other main-frame document load in the engine, and the blocked address goes to the
// browser; the filter matches addresses without their fragment, so a new viewer document with a
// fragment is refused here when the engine asks about the navigation. WebKitGTK asks decide-policy
// for frame navigations too, without saying which frame, so the second line is the main
// resource's response, which the engine marks as the main frame's: a foreign one is refused
// there, before anything of it is shown. What neither sees (about:blank, data:, which have no
// request the filter could block and no response, also as the target of a viewer address's
// redirect) is undone: back to the viewer page when it is the entry before, otherwise the last
// viewer address is loaded again, or, when that ended the same way just before, the failure
// panel is shown.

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
