/* Takes the CLIPBOARD_MANAGER selection, as a desktop's clipboard manager does, and never answers
 * a request for it. Each request is written to standard output as one line with its target's
 * name, so that the tests can count how often a program asked to have its clipboard kept. */
#include <X11/Xlib.h>
#include <stdio.h>

int main(void) {
  Display* display = XOpenDisplay(NULL);
  if (display == NULL) return 1;
  Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  Atom manager = XInternAtom(display, "CLIPBOARD_MANAGER", False);
  XSetSelectionOwner(display, manager, window, CurrentTime);
  if (XGetSelectionOwner(display, manager) != window) return 1;
  XFlush(display);
  printf("owner\n");
  fflush(stdout);
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == SelectionClear) return 0;
    if (event.type != SelectionRequest) continue;
    char* target = XGetAtomName(display, event.xselectionrequest.target);
    printf("request %s\n", target != NULL ? target : "?");
    fflush(stdout);
    XFree(target);
  }
}
