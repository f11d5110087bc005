#include "viewer/linux/quit_signals.h"

#include <gio/gio.h>
#include <glib-unix.h>

#include <csignal>
#include <initializer_list>

#include "platform/linux/gtk_dialog.h"

namespace tv::viewer::linux_shell {

namespace {

gboolean quit(gpointer application) {
  // A modal message runs a loop of its own, which the application's quit does not end: close it as
  // its "OK" would, and the message's caller goes on to the quit.
  platform::linux_desktop::CloseModalMessages();
  g_application_quit(G_APPLICATION(application));
  return G_SOURCE_CONTINUE;
}

}  // namespace

void QuitOnSignals(GApplication* application) {
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) g_unix_signal_add(signal, quit, application);
}

}  // namespace tv::viewer::linux_shell
