/*
 * Decides whether a script message comes from the portal and reads its text. fromPortalMainFrame
 * turns away subframes, then passes WebKit's protocol, host and port to isPortalOrigin, which
 * compares them with the parsed portal origin. messageText looks only at the body and does not
 * check the sender.
 */
#include "viewer/mac/script_message.h"

#include <charconv>

#include "base/ascii.h"
#include "platform/mac/objc.h"
#include "platform/mac/webkit.h"
#include "viewer/url.h"

namespace tv::viewer::mac {

using namespace platform::mac;

namespace {

long defaultPort(std::string_view scheme) {
  if (scheme == "https") return 443;
  if (scheme == "http") return 80;
  return 0;
}

// Port 0 means that none was given: https with port 0 and https with port 443 both give 443 and
// compare equal.
long effectivePort(std::string_view scheme, long port) { return port != 0 ? port : defaultPort(scheme); }

}  // namespace

bool isPortalOrigin(std::string_view origin, std::string_view protocol, std::string_view host, long port) {
  auto parsed = parseUrl(origin);
  if (!parsed || parsed->scheme.empty()) return false;
  // The parser keeps ":port" with the host; a colon after the last ']' starts the port.
  std::string_view originHost = parsed->host;
  long originPort = 0;
  const size_t colon = originHost.rfind(':');
  const size_t bracket = originHost.rfind(']');
  // In "[::1]:8443" the last colon follows the bracket, so 8443 is the port; in "[::1]" it comes
  // before the bracket and belongs to the host.
  if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
    std::string_view digits = originHost.substr(colon + 1);
    originHost = originHost.substr(0, colon);
    // A bare colon, as in "host:", leaves the port at 0 and so at the scheme's default.
    if (!digits.empty()) {
      auto [end, failed] = std::from_chars(digits.data(), digits.data() + digits.size(), originPort);
      // The digits must be used up completely: "80x" stops early and a number too large for long
      // sets the error, and both match nothing.
      if (failed != std::errc() || end != digits.data() + digits.size()) return false;
    }
  }
  return protocol == parsed->scheme && ascii::EqualFold(host, originHost) &&
         effectivePort(protocol, port) == effectivePort(parsed->scheme, originPort);
}

bool fromPortalMainFrame(id message) {
  id frame = WKScriptMessage::frameInfo(message);
  if (frame == nil || WKFrameInfo::isMainFrame(frame) == NO) return false;
  id origin = WKFrameInfo::securityOrigin(frame);
  if (origin == nil) return false;
  return isPortalOrigin(TV_PORTAL_ORIGIN, utf8Text(WKSecurityOrigin::protocol(origin)),
                        utf8Text(WKSecurityOrigin::host(origin)), WKSecurityOrigin::port(origin));
}

std::string messageText(id message) {
  id body = WKScriptMessage::body(message);
  // The page only posts text; anything else would not answer UTF8String.
  if (body == nil || NSObject::isKindOfClass(body, NSString::cls()) == NO) return {};
  return utf8Text(body);
}

}  // namespace tv::viewer::mac
