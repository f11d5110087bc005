#pragma once
// Which script messages reach the bridge: only those of the web view's main frame while it shows a
// document of the portal origin.

#include <string>
#include <string_view>

#include "platform/mac/objc_runtime.h"

namespace tv::viewer::mac {

// True when a security origin (WebKit's protocol, host and port, port 0 standing for the scheme's
// default) is the origin text: same scheme, same host without regard to letter case, same
// effective port. An origin text that does not parse matches nothing.
bool isPortalOrigin(std::string_view origin, std::string_view protocol, std::string_view host, long port);

// Whether a WKScriptMessage was posted by the main frame on the configured portal origin.
bool fromPortalMainFrame(platform::mac::id message);

// The text of a WKScriptMessage's body, up to its first NUL; empty for a null body or one that is
// not a string.
std::string messageText(platform::mac::id message);

}  // namespace tv::viewer::mac
