/* Owns the X clipboard with one file URI, as a file manager would after "copy". The first ANSWERED
 * requests for the file list are answered at once; later ones only once a line arrives on
 * standard input, and it says "held" on standard output when it holds one. The tests use it to hold
 * the viewer's worker inside a clipboard read for as long as they need. With --text-hex it offers
 * text instead, given as hex digits so that any bytes can be offered, valid UTF-8 or not, and
 * answers at once. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* Decodes hex digits in place; returns the number of bytes, or -1 for anything but pairs of digits. */
static int fromHex(char* text) {
  size_t length = strlen(text);
  if (length % 2 != 0) return -1;
  for (size_t i = 0; i < length; i += 2) {
    unsigned value;
    if (sscanf(text + i, "%2x", &value) != 1) return -1;
    text[i / 2] = (char)value;
  }
  return (int)(length / 2);
}

int main(int argc, char** argv) {
  int textMode = argc == 3 && strcmp(argv[1], "--text-hex") == 0;
  if (argc != 2 && argc != 3) {
    fprintf(stderr, "usage: clipboard_holder FILE-URI [ANSWERED] | clipboard_holder --text-hex HEX\n");
    return 2;
  }
  int answerAtOnce = argc == 3 ? atoi(argv[2]) : 0;
  char* content = argv[1];
  int contentLength = (int)strlen(content);
  if (textMode) {
    content = argv[2];
    contentLength = fromHex(content);
    if (contentLength < 0) return 2;
  }
  Display* display = XOpenDisplay(NULL);
  if (display == NULL) return 1;
  Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
  Atom targets = XInternAtom(display, "TARGETS", False);
  Atom uriList = XInternAtom(display, "text/uri-list", False);
  Atom utf8String = XInternAtom(display, "UTF8_STRING", False);
  Atom utf8Mime = XInternAtom(display, "text/plain;charset=utf-8", False);
  /* What is offered: the file list, or the text under both names that GTK programs use for it. */
  Atom offeredContent[2] = {uriList, None};
  int offeredCount = 1;
  if (textMode) {
    offeredContent[0] = utf8String;
    offeredContent[1] = utf8Mime;
    offeredCount = 2;
    answerAtOnce = 1 << 30;
  }
  XSetSelectionOwner(display, clipboard, window, CurrentTime);
  XFlush(display);
  printf("owner\n");
  fflush(stdout);

  int released = 0;
  XSelectionRequestEvent held = {0};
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
        if (event.type == SelectionClear) {
          fprintf(stderr, "clipboard_holder: the clipboard went to another owner\n");
          return 0;
        }
        if (event.type != SelectionRequest) continue;
        request = event.xselectionrequest;
      }
      int isContent = request.target == offeredContent[0] || (offeredCount > 1 && request.target == offeredContent[1]);
      if (isContent && !released && answerAtOnce-- <= 0) {
        held = request;
        holding = 1;
        printf("held\n");
        fflush(stdout);
        continue;
      }
      XSelectionEvent reply = {
          SelectionNotify,  0,           True, request.display, request.requestor, request.selection, request.target,
          request.property, request.time};
      if (request.target == targets) {
        Atom offered[] = {targets, offeredContent[0], offeredContent[1]};
        XChangeProperty(display, request.requestor, request.property, XA_ATOM, 32, PropModeReplace,
                        (unsigned char*)offered, 1 + offeredCount);
      } else if (isContent) {
        XChangeProperty(display, request.requestor, request.property, request.target, 8, PropModeReplace,
                        (unsigned char*)content, contentLength);
      } else {
        reply.property = None;
      }
      XSendEvent(display, request.requestor, False, 0, (XEvent*)&reply);
      XFlush(display);
    }
  }
}
