/*
 * Checks the scheme, then starts GIO's launch and returns before it has finished.
 */
#include "platform/linux/default_browser.h"

#include <gio/gio.h>

namespace tv::platform::linux_desktop {

void OpenInDefaultBrowser(const std::string& address) {
  if (!address.starts_with("https://") && !address.starts_with("http://")) return;
  g_app_info_launch_default_for_uri_async(
      address.c_str(), nullptr, nullptr,
      [](GObject*, GAsyncResult* result, gpointer) { g_app_info_launch_default_for_uri_finish(result, nullptr); },
      nullptr);
}

}  // namespace tv::platform::linux_desktop
