// Another window on the desktop for the Wayland rows: a plain GTK window that the compositor gives
// the keyboard when it appears. It writes "active" to standard output each time it has the
// keyboard and "inactive" when it loses it, and closes when its standard input ends.
#include <gio/gunixinputstream.h>
#include <gtk/gtk.h>
#include <stdio.h>

static void activeChanged(GtkWindow* window, GParamSpec* spec, gpointer data) {
  (void)spec;
  (void)data;
  printf("%s\n", gtk_window_is_active(window) ? "active" : "inactive");
  fflush(stdout);
}

static void inputRead(GObject* source, GAsyncResult* result, gpointer loop) {
  GBytes* bytes = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, NULL);
  if (bytes != NULL && g_bytes_get_size(bytes) > 0) {
    g_bytes_unref(bytes);
    g_input_stream_read_bytes_async(G_INPUT_STREAM(source), 64, G_PRIORITY_DEFAULT, NULL, inputRead, loop);
    return;
  }
  if (bytes != NULL) g_bytes_unref(bytes);
  g_main_loop_quit(loop);
}

int main(void) {
  gtk_init();
  GMainLoop* loop = g_main_loop_new(NULL, FALSE);
  GtkWidget* window = gtk_window_new();
  gtk_window_set_title(GTK_WINDOW(window), "Anderes Fenster");
  gtk_window_set_default_size(GTK_WINDOW(window), 400, 300);
  g_signal_connect(window, "notify::is-active", G_CALLBACK(activeChanged), NULL);
  gtk_window_present(GTK_WINDOW(window));
  GInputStream* input = g_unix_input_stream_new(0, FALSE);
  g_input_stream_read_bytes_async(input, 64, G_PRIORITY_DEFAULT, NULL, inputRead, loop);
  g_main_loop_run(loop);
  gtk_window_destroy(GTK_WINDOW(window));
  while (g_main_context_pending(NULL)) g_main_context_iteration(NULL, FALSE);
  g_object_unref(input);
  return 0;
}
