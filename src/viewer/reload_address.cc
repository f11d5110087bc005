#include "viewer/reload_address.h"

#include "viewer/navigation.h"
#include "viewer/url.h"

namespace tv::viewer {

void ReloadAddress::committed(std::string_view address) {
  const std::string_view document = address.substr(0, address.find('#'));
  if (!viewerDocument(TV_PORTAL_ORIGIN, document)) return;
  // A hand-off page is the portal's own way in, as spent as the one the viewer was opened with.
  if (auto parsed = parseUrl(document); !parsed || parsed->path != "/viewer") return;
  lastViewer_ = std::string(document);
}

}  // namespace tv::viewer
