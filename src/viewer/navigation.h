#pragma once
// Which addresses the viewer's main frame may show, and which ones may be handed to the default
// browser. Pure decisions without platform calls.

#include <string>
#include <string_view>

namespace tv::viewer {

// True when address is the viewer page ("/viewer" or "/viewer/local", any query) of origin:
// same scheme, same host and port (letter case aside), no user information, no fragment. An
// origin or address the URL parser rejects gives false.
bool viewerDocument(std::string_view origin, std::string_view address);

// True when address begins with "https://" or "http://", letter case included: only those go to
// the system's open command.
bool isExternalAddress(std::string_view address);

// The viewer page's address for a token on the configured portal: the token is appended as it
// is, because a launch token only holds characters that need no escaping.
std::string viewerPageAddress(std::string_view token);

}  // namespace tv::viewer
