#pragma once
// The link guard (link_guard.js) in the bridge's world refuses a link or form of the page that
// leads where the viewer would not go, before the engine starts that navigation, and hands its
// address here through a message handler of that world alone: the page's world cannot reach it.

#include <string>

typedef struct _WebKitUserContentManager WebKitUserContentManager;
typedef struct _WebKitWebView WebKitWebView;

namespace tv::viewer::linux_shell {

inline constexpr const char* kLinkHandOffName = "tarvelinde-navigation";

// Registers the handler and adds the guard's script; the addresses it hands over go to web.
void InstallLinkGuard(WebKitUserContentManager* manager, WebKitWebView* web);

// An address the page's script took for refused is judged again as a navigation of the main frame:
// a viewer document loads (the filter and the response check judge it as any load), any other
// http or https address opens in the browser, anything else is dropped.
void HandOffRefusedAddress(WebKitWebView* web, const std::string& address);

}  // namespace tv::viewer::linux_shell
