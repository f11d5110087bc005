#include "viewer/linux/activation_token.h"

#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/wayland/gdkwayland.h>
#endif
#ifdef GDK_WINDOWING_X11
#include <gdk/x11/gdkx.h>
#endif

#include <string>

namespace tv::viewer::linux_shell {

namespace {

std::string tokenOf(GApplicationCommandLine* line, const char* name) {
  const char* value = g_application_command_line_getenv(line, name);
  return value != nullptr ? value : "";
}

}  // namespace

void TakeActivationToken(GApplicationCommandLine* line) {
  std::string token = tokenOf(line, "XDG_ACTIVATION_TOKEN");
  if (token.empty()) token = tokenOf(line, "DESKTOP_STARTUP_ID");
  g_unsetenv("XDG_ACTIVATION_TOKEN");
  g_unsetenv("DESKTOP_STARTUP_ID");
  if (token.empty() || !g_utf8_validate(token.c_str(), -1, nullptr)) return;
  GdkDisplay* display = gdk_display_get_default();
#ifdef GDK_WINDOWING_WAYLAND
  if (GDK_IS_WAYLAND_DISPLAY(display)) gdk_wayland_display_set_startup_notification_id(display, token.c_str());
#endif
#ifdef GDK_WINDOWING_X11
  if (GDK_IS_X11_DISPLAY(display)) gdk_x11_display_set_startup_notification_id(display, token.c_str());
#endif
}

}  // namespace tv::viewer::linux_shell
