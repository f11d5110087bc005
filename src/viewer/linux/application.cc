#include "viewer/linux/application.h"

#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "viewer/launch.h"
#include "viewer/linux/activation_token.h"
#include "viewer/linux/gtk_shell.h"
#include "viewer/linux/quit_signals.h"

namespace tv::viewer::linux_shell {

namespace {

// The one record of the process; made by the first command line and never freed, because the
// worker may still use it while the process ends.
GtkShell* shell = nullptr;

int commandLine(GApplication* application, GApplicationCommandLine* line, gpointer) {
  int argc = 0;
  char** argv = g_application_command_line_get_arguments(line, &argc);
  std::vector<std::string> entries;
  for (int i = 1; i < argc; ++i) entries.emplace_back(argv[i]);
  g_strfreev(argv);
  TakeActivationToken(line);
  if (shell == nullptr) {
    // Every window of the viewer, its messages too, shows the icon that the package installs under
    // the application id, which is also the name of its desktop entry.
    gtk_window_set_default_icon_name(TV_APPLICATION_ID);
    shell = new GtkShell(GTK_APPLICATION(application), launchToken(entries));
    shell->app.didFinishLaunching();
  } else {
    // A link while a viewer runs opens nothing new, but the user who followed it is shown the
    // window there is.
    shell->app.openURLs(entries);
    shell->PresentWindow();
  }
  return 0;
}

void shutdown(GApplication*, gpointer) {
  if (shell != nullptr) shell->Shutdown();
}

}  // namespace

int RunApplication(int argc, char** argv) {
  // A later start sends its environment along, for the activation token that came with it.
  GtkApplication* application = gtk_application_new(
      TV_APPLICATION_ID,
      static_cast<GApplicationFlags>(G_APPLICATION_HANDLES_COMMAND_LINE | G_APPLICATION_SEND_ENVIRONMENT));
  g_signal_connect(application, "command-line", G_CALLBACK(commandLine), nullptr);
  g_signal_connect(application, "shutdown", G_CALLBACK(shutdown), nullptr);
  QuitOnSignals(G_APPLICATION(application));
  const int status = g_application_run(G_APPLICATION(application), argc, argv);
  g_object_unref(application);
  return status;
}

}  // namespace tv::viewer::linux_shell
