// Any address: the viewer-document decision never crashes, and whatever it lets into the main
// frame is, as written, the portal's own https origin followed by one of the two viewer paths.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/ascii.h"
#include "viewer/navigation.h"
#include "viewer/url.h"

namespace {

[[noreturn]] void Broken(const char* promise, std::string_view origin, std::string_view address) {
  std::fprintf(stderr, "navigation broke its promise (%s): origin %.*s, %zu bytes of address\n", promise,
               static_cast<int>(origin.size()), origin.data(), address.size());
  std::abort();
}

// A plain origin and one with a port written in another letter case.
constexpr std::string_view kOrigins[] = {"https://portal.example.com", "https://Portal.Example.COM:8443"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view origin = kOrigins[data[0] % 2];
  const std::string_view address(reinterpret_cast<const char*>(data + 1), size - 1);

  const bool external = tv::viewer::isExternalAddress(address);
  if (external != (address.starts_with("https://") || address.starts_with("http://"))) {
    Broken("external means http or https as written", origin, address);
  }
  if (!tv::viewer::viewerDocument(origin, address)) return 0;

  // Checked on the text as written, not on what the parser made of it: the scheme and the
  // authority must be the origin's (ASCII letter case aside), with nothing escaped, no user
  // information and no other port; then the path and an optional query, no fragment.
  if (address.size() < origin.size() || !tv::ascii::EqualFold(address.substr(0, origin.size()), origin)) {
    Broken("begins with the origin", origin, address);
  }
  const std::string_view rest = address.substr(origin.size());
  if (!rest.starts_with('/')) Broken("the authority ends where the origin's does", origin, address);
  // A bare "#" at the very end is an empty fragment, which is no fragment.
  if (const auto hash = rest.find('#'); hash != std::string_view::npos && hash + 1 != rest.size()) {
    Broken("no fragment", origin, address);
  }
  const auto parsed = tv::viewer::parseUrl(address);
  if (!parsed) Broken("accepted addresses parse", origin, address);
  if (parsed->path != "/viewer" && parsed->path != "/viewer/local")
    Broken("one of the two viewer paths", origin, address);
  if (parsed->user || parsed->scheme != "https") Broken("https without user information", origin, address);
  return 0;
}
