#include "viewer/linux/load_failure_panel.h"

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include "viewer/linux/navigation_guard.h"
#include "viewer/load_failure_page.h"

namespace tv::viewer::linux_shell {

namespace {

// The web view, held while the panel stands in its place.
struct retry {
  WebKitWebView* web;
  GtkWindow* window;
};

void retryClicked(GtkButton*, gpointer data) {
  auto* again = static_cast<retry*>(data);
  gtk_window_set_child(again->window, GTK_WIDGET(again->web));
  gtk_widget_grab_focus(GTK_WIDGET(again->web));
  // Decided at the click, not when the panel came: the address to load is the view's to say.
  ReloadViewer(again->web);
}

GtkWidget* label(const std::string& text, const char* cssClass) {
  GtkWidget* widget = gtk_label_new(text.c_str());
  gtk_label_set_wrap(GTK_LABEL(widget), TRUE);
  gtk_label_set_max_width_chars(GTK_LABEL(widget), 60);
  if (cssClass != nullptr) gtk_widget_add_css_class(widget, cssClass);
  return widget;
}

}  // namespace

void ShowLoadFailure(WebKitWebView* web, const std::string& reason, const char* advice) {
  auto* window = GTK_WINDOW(gtk_widget_get_root(GTK_WIDGET(web)));
  if (window == nullptr || gtk_window_get_child(window) != GTK_WIDGET(web)) return;

  GtkWidget* panel = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
  gtk_widget_set_valign(panel, GTK_ALIGN_CENTER);
  gtk_widget_set_halign(panel, GTK_ALIGN_CENTER);
  gtk_box_append(GTK_BOX(panel), label(kLoadFailureHeading, "title-2"));
  gtk_box_append(GTK_BOX(panel), label(std::string("Grund: ") + reason, nullptr));
  gtk_box_append(GTK_BOX(panel), label(advice, nullptr));
  GtkWidget* button = gtk_button_new_with_label(kRetryText);
  gtk_widget_set_halign(button, GTK_ALIGN_CENTER);
  gtk_widget_add_css_class(button, "suggested-action");
  gtk_box_append(GTK_BOX(panel), button);

  // The window gives the web view up when the panel takes its place: keep it for the retry.
  g_object_ref(web);
  auto* again = new retry{web, window};
  g_signal_connect_data(
      button, "clicked", G_CALLBACK(retryClicked), again,
      [](gpointer data, GClosure*) {
        auto* held = static_cast<retry*>(data);
        g_object_unref(held->web);
        delete held;
      },
      G_CONNECT_DEFAULT);
  gtk_window_set_child(window, panel);
  gtk_widget_grab_focus(button);
}

}  // namespace tv::viewer::linux_shell
