#pragma once
// The GTK application around the viewer: one instance per user session. A later start hands its
// command line to the running instance over D-Bus, where its link counts as a delivered link.

namespace tv::viewer::linux_shell {

// Runs the application and returns the process's exit status.
int RunApplication(int argc, char** argv);

}  // namespace tv::viewer::linux_shell
