#include "viewer/navigation.h"

#include <algorithm>

#include "viewer/url.h"

namespace tv::viewer {

namespace {

// Host names compare without ASCII letter case only: folding other scripts would let a
// different name (another domain) pass for the portal's.
bool sameHost(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return std::ranges::equal(a, b, [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace

bool viewerDocument(std::string_view origin, std::string_view address) {
  const auto portal = parseUrl(origin);
  if (!portal) return false;
  const auto target = parseUrl(address);
  if (!target || target->user || !target->fragment.empty()) return false;
  if (target->scheme != portal->scheme) return false;
  if (!sameHost(target->host, portal->host)) return false;
  return target->path == "/viewer" || target->path == "/viewer/local";
}

bool isExternalAddress(std::string_view address) {
  return address.starts_with("https://") || address.starts_with("http://");
}

}  // namespace tv::viewer
