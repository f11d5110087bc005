/*
 * Starts the desktop's handler for a web address asynchronously; the outcome arrives later in a
 * main-loop callback, which reports only failures.
 */
#include "platform/linux/default_browser.h"

#include <gdk/gdk.h>
#include <gio/gio.h>

#include <cstdio>

namespace tv::platform::linux_desktop {

namespace {

void launched(GObject*, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri_finish(result, &error)) {
    std::fprintf(stderr, "Browser konnte nicht gestartet werden: %s\n",
                 error != nullptr ? error->message : "unbekannter Fehler");
    g_clear_error(&error);
  }
}

}  // namespace

void OpenInDefaultBrowser(const std::string& address) {
  if (!address.starts_with("https://") && !address.starts_with("http://")) return;
  // Without a default display the launch still goes ahead, with a null context and so no
  // activation data.
  GdkDisplay* display = gdk_display_get_default();
  GAppLaunchContext* context =
      display != nullptr ? G_APP_LAUNCH_CONTEXT(gdk_display_get_app_launch_context(display)) : nullptr;
  // The launch keeps its own reference to the context for as long as it needs it.
  g_app_info_launch_default_for_uri_async(address.c_str(), context, nullptr, launched, nullptr);
  if (context != nullptr) g_object_unref(context);
}

}  // namespace tv::platform::linux_desktop
