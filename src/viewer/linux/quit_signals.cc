#include "viewer/linux/quit_signals.h"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>
#include <initializer_list>

namespace tv::viewer::linux_shell {

namespace {

gboolean quit(gpointer application) {
  // A modal message runs a loop of its own, which the application's quit does not end: answer it
  // as its window's close button would, and the message's caller goes on to the quit.
  GListModel* toplevels = gtk_window_get_toplevels();
  for (guint i = 0; i < g_list_model_get_n_items(toplevels); ++i) {
    auto* window = static_cast<GtkWindow*>(g_list_model_get_item(toplevels, i));
    if (GTK_IS_DIALOG(window)) gtk_dialog_response(GTK_DIALOG(window), GTK_RESPONSE_DELETE_EVENT);
    g_object_unref(window);
  }
  g_application_quit(G_APPLICATION(application));
  return G_SOURCE_CONTINUE;
}

}  // namespace

void QuitOnSignals(GApplication* application) {
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) g_unix_signal_add(signal, quit, application);
}

}  // namespace tv::viewer::linux_shell
