/*
 * Shows a message dialog and blocks its caller in a nested main loop until the dialog reports a
 * response. Other main-loop events are still handled meanwhile, so callers must expect their state
 * to change during the call.
 */
#include "platform/linux/gtk_dialog.h"

#include <gtk/gtk.h>

#include "platform/dialogs.h"

namespace tv::platform::linux_desktop {

void ShowModalMessage(GtkWindow* parent, const std::string& title, const std::string& text, MessageKind kind) {
  const GtkMessageType type = kind == MessageKind::Error     ? GTK_MESSAGE_ERROR
                              : kind == MessageKind::Warning ? GTK_MESSAGE_WARNING
                                                             : GTK_MESSAGE_INFO;
  // The same cleaning as the macOS dialog: control characters but the line feed become blanks.
  const std::string shown = dialogText(text);
  // The text goes in as an argument to "%s", so a message such as "100%" is not read as a format.
  GtkWidget* dialog =
      gtk_message_dialog_new(parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                             type, GTK_BUTTONS_NONE, "%s", shown.c_str());
  gtk_dialog_add_button(GTK_DIALOG(dialog), "OK", GTK_RESPONSE_OK);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  const std::string cleanTitle = dialogText(title);
  gtk_window_set_title(GTK_WINDOW(dialog), cleanTitle.c_str());

  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  // Swapped, so the handler receives loop as its first argument, as g_main_loop_quit expects.
  g_signal_connect_swapped(dialog, "response", G_CALLBACK(g_main_loop_quit), loop);
  gtk_window_present(GTK_WINDOW(dialog));
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
  // A response only ends the loop; the window stays until it is destroyed here.
  gtk_window_destroy(GTK_WINDOW(dialog));
}

}  // namespace tv::platform::linux_desktop
