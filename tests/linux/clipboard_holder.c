/* Owns the X clipboard with one file URI, as a file manager would after "copy". The first ANSWERED
 * requests for the file list are answered at once; later ones only once a line arrives on
 * standard input. The tests use it to hold the viewer's worker inside a clipboard read for as long
 * as they need. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    fprintf(stderr, "usage: clipboard_holder FILE-URI [ANSWERED]\n");
    return 2;
  }
  int answerAtOnce = argc == 3 ? atoi(argv[2]) : 0;
  Display* display = XOpenDisplay(NULL);
  if (display == NULL) return 1;
  Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
  Atom targets = XInternAtom(display, "TARGETS", False);
  Atom uriList = XInternAtom(display, "text/uri-list", False);
  XSetSelectionOwner(display, clipboard, window, CurrentTime);
  XFlush(display);
  printf("owner\n");
  fflush(stdout);

  int released = 0;
  XSelectionRequestEvent held;
  int holding = 0;
  for (;;) {
    struct pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    if (!XPending(display)) poll(fds, released ? 1 : 2, -1);
    if (!released && (fds[1].revents & (POLLIN | POLLHUP))) {
      char line[16];
      /* A line or the end of input: either lets the held request go. */
      if (read(STDIN_FILENO, line, sizeof line) < 0) perror("read");
      released = 1;
    }
    while (XPending(display) || (released && holding)) {
      XSelectionRequestEvent request;
      if (released && holding) {
        request = held;
        holding = 0;
      } else {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == SelectionClear) return 0;
        if (event.type != SelectionRequest) continue;
        request = event.xselectionrequest;
      }
      if (request.target == uriList && !released && answerAtOnce-- <= 0) {
        held = request;
        holding = 1;
        continue;
      }
      XSelectionEvent reply = {
          SelectionNotify,  0,           True, request.display, request.requestor, request.selection, request.target,
          request.property, request.time};
      if (request.target == targets) {
        Atom offered[] = {targets, uriList};
        XChangeProperty(display, request.requestor, request.property, XA_ATOM, 32, PropModeReplace,
                        (unsigned char*)offered, 2);
      } else if (request.target == uriList) {
        XChangeProperty(display, request.requestor, request.property, uriList, 8, PropModeReplace,
                        (unsigned char*)argv[1], (int)strlen(argv[1]));
      } else {
        reply.property = None;
      }
      XSendEvent(display, request.requestor, False, 0, (XEvent*)&reply);
      XFlush(display);
    }
  }
}
