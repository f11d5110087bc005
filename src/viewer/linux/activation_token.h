#pragma once
// The token with which a launcher lets the window of a program it starts take the focus on a
// desktop that keeps windows from stealing it: xdg-activation's XDG_ACTIVATION_TOKEN, or the X11
// startup id DESKTOP_STARTUP_ID. Neither may reach the programs the viewer starts (the browser, the
// engine's processes), which would present themselves with it.

typedef struct _GApplicationCommandLine GApplicationCommandLine;

namespace tv::viewer::linux_shell {

// Takes the token that came with a command line, ours or a later start's, out of the process's
// environment and hands it to GDK for the next present of a window. GTK takes DESKTOP_STARTUP_ID
// out of the environment when it loads and hands it, a later start's too, to the display itself;
// XDG_ACTIVATION_TOKEN, which this GTK does not know, comes with the command line's environment.
void TakeActivationToken(GApplicationCommandLine* line);

}  // namespace tv::viewer::linux_shell
