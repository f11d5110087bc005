#include "viewer/navigation.h"

#include "base/ascii.h"
#include "viewer/url.h"

namespace tv::viewer {

bool viewerDocument(std::string_view origin, std::string_view address) {
  const auto portal = parseUrl(origin);
  if (!portal) return false;
  const auto target = parseUrl(address);
  if (!target || target->user || !target->fragment.empty()) return false;
  if (target->scheme != portal->scheme) return false;
  // Without ASCII letter case only: a look-alike in another script must not pass for the portal.
  if (!ascii::EqualFold(target->host, portal->host)) return false;
  return target->path == "/viewer" || target->path == "/viewer/local";
}

bool isExternalAddress(std::string_view address) {
  return address.starts_with("https://") || address.starts_with("http://");
}

std::string viewerPageAddress(std::string_view token) {
  return std::string(TV_PORTAL_ORIGIN) + "/viewer/local?t=" + std::string(token);
}

}  // namespace tv::viewer
