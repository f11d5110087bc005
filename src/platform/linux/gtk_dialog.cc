#include "platform/linux/gtk_dialog.h"

#include <gtk/gtk.h>

#include <memory>
#include <vector>

#include "platform/dialogs.h"

namespace tv::platform::linux_desktop {

namespace {

// Marks the windows ShowModalMessage made, among the application's other top-level windows.
constexpr const char* kModalMessageKey = "tarvelinde-modal-message";

const char* iconName(MessageKind kind) {
  switch (kind) {
    case MessageKind::Error: return "dialog-error";
    case MessageKind::Warning: return "dialog-warning";
    case MessageKind::Info: break;
  }
  return "dialog-information";
}

// Icon and text side by side, the button below on the right.
GtkWidget* messageContent(const std::string& text, MessageKind kind, GtkWidget* button) {
  GtkWidget* icon = gtk_image_new_from_icon_name(iconName(kind));
  gtk_image_set_pixel_size(GTK_IMAGE(icon), 48);
  gtk_widget_set_valign(icon, GTK_ALIGN_START);
  GtkWidget* label = gtk_label_new(text.c_str());
  gtk_label_set_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_max_width_chars(GTK_LABEL(label), 60);
  gtk_label_set_xalign(GTK_LABEL(label), 0.0F);
  gtk_widget_set_hexpand(label, TRUE);

  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 18);
  gtk_box_append(GTK_BOX(row), icon);
  gtk_box_append(GTK_BOX(row), label);
  gtk_widget_set_halign(button, GTK_ALIGN_END);
  gtk_widget_set_size_request(button, 96, -1);

  GtkWidget* content = gtk_box_new(GTK_ORIENTATION_VERTICAL, 24);
  gtk_widget_set_margin_top(content, 24);
  gtk_widget_set_margin_bottom(content, 24);
  gtk_widget_set_margin_start(content, 24);
  gtk_widget_set_margin_end(content, 24);
  gtk_box_append(GTK_BOX(content), row);
  gtk_box_append(GTK_BOX(content), button);
  return content;
}

}  // namespace

void ShowModalMessage(GtkWindow* parent, const std::string& title, const std::string& text, MessageKind kind) {
  GtkWindow* window = GTK_WINDOW(gtk_window_new());
  g_object_set_data(G_OBJECT(window), kModalMessageKey, window);
  if (parent != nullptr) {
    gtk_window_set_transient_for(window, parent);
    gtk_window_set_modal(window, TRUE);
    gtk_window_set_destroy_with_parent(window, TRUE);
  }
  gtk_window_set_resizable(window, FALSE);
  // The same cleaning as the macOS dialog: control characters but the line feed become blanks.
  const std::string cleanTitle = dialogText(title);
  gtk_window_set_title(window, cleanTitle.c_str());
  GtkWidget* button = gtk_button_new_with_label("OK");
  gtk_window_set_child(window, messageContent(dialogText(text), kind, button));
  gtk_window_set_default_widget(window, button);
  g_signal_connect_swapped(button, "clicked", G_CALLBACK(gtk_window_destroy), window);
  // Escape closes it too, as it closes a dialog.
  GtkEventController* keys = gtk_shortcut_controller_new();
  gtk_shortcut_controller_add_shortcut(
      GTK_SHORTCUT_CONTROLLER(keys),
      gtk_shortcut_new(gtk_keyval_trigger_new(GDK_KEY_Escape, static_cast<GdkModifierType>(0)),
                       gtk_named_action_new("window.close")));
  gtk_widget_add_controller(GTK_WIDGET(window), keys);

  // However the window goes (the button, Escape, the window manager, its parent), the wait ends.
  std::unique_ptr<GMainLoop, decltype(&g_main_loop_unref)> loop(g_main_loop_new(nullptr, FALSE), g_main_loop_unref);
  g_signal_connect_swapped(window, "destroy", G_CALLBACK(g_main_loop_quit), loop.get());
  gtk_window_present(window);
  gtk_widget_grab_focus(button);
  g_main_loop_run(loop.get());
}

void CloseModalMessages() {
  // Collected first: each destroy takes its window out of the list being walked.
  std::vector<GtkWindow*> messages;
  GListModel* toplevels = gtk_window_get_toplevels();
  for (guint i = 0; i < g_list_model_get_n_items(toplevels); ++i) {
    auto* window = static_cast<GtkWindow*>(g_list_model_get_item(toplevels, i));
    if (g_object_get_data(G_OBJECT(window), kModalMessageKey) != nullptr) messages.push_back(window);
    g_object_unref(window);
  }
  for (GtkWindow* window : messages) gtk_window_destroy(window);
}

}  // namespace tv::platform::linux_desktop
