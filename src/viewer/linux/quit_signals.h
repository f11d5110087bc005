#pragma once
// The end of a session from outside: a desktop session that ends sends SIGTERM or SIGHUP, a
// terminal SIGINT. Each quits the application the way its menu's quit does, so that the host is
// closed and the session folder goes (unless its files are on the clipboard), instead of the
// signal ending the process on the spot.

typedef struct _GApplication GApplication;

namespace tv::viewer::linux_shell {

// Made before the application runs, so that a signal before any window exists is handled too.
void QuitOnSignals(GApplication* application);

}  // namespace tv::viewer::linux_shell
