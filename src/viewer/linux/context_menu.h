#pragma once
// The web view's context menu offers only what works in this viewer, in German whatever the
// locale: opening a link in the browser, copying a link's address, copying and pasting. The
// engine's other items would download into the viewer, open a second window, copy the page's own
// address (its token included) or open the inspector.

typedef struct _WebKitWebView WebKitWebView;

namespace tv::viewer::linux_shell {

inline constexpr const char* kOpenLinkLabel =
    "Link im Browser \xC3\xB6"
    "ffnen";
inline constexpr const char* kCopyLinkLabel = "Link-Adresse kopieren";
inline constexpr const char* kCopyLabel = "Kopieren";
inline constexpr const char* kPasteLabel = "Einf\xC3\xBCgen";

void LimitContextMenu(WebKitWebView* web);

}  // namespace tv::viewer::linux_shell
