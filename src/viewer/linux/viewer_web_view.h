#pragma once
// The viewer's web view: the bridge in a script world of its own with its message handler, the
// page's globals in the page's world, and the navigation policy.

typedef struct _WebKitWebView WebKitWebView;

namespace tv::viewer::linux_shell {

class GtkShell;

// The web view lives as long as the process, as its window does.
WebKitWebView* MakeViewerWebView(GtkShell& shell);

}  // namespace tv::viewer::linux_shell
