/* Asks the window with the given name to close, as a window manager's close
 * button does (WM_DELETE_WINDOW). Usage: x_close_window NAME */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

static Window findNamed(Display* d, Window w, const char* name) {
  char* title = NULL;
  if (XFetchName(d, w, &title) && title) {
    int same = strcmp(title, name) == 0;
    XFree(title);
    if (same) return w;
  }
  Window root, parent, *children = NULL;
  unsigned int n = 0;
  Window found = 0;
  if (XQueryTree(d, w, &root, &parent, &children, &n)) {
    for (unsigned int i = 0; i < n && !found; i++) found = findNamed(d, children[i], name);
    if (children) XFree(children);
  }
  return found;
}

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  /* The server drops now and then a client that connects while another quits. */
  Display* d = NULL;
  for (int attempt = 0; !d && attempt < 10; attempt++) {
    if (attempt) usleep(20000);
    d = XOpenDisplay(NULL);
  }
  if (!d) return 2;
  Window w = findNamed(d, DefaultRootWindow(d), argv[1]);
  if (!w) {
    fprintf(stderr, "no window named %s\n", argv[1]);
    return 1;
  }
  XEvent e;
  memset(&e, 0, sizeof e);
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = (long)XInternAtom(d, "WM_DELETE_WINDOW", False);
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, w, False, NoEventMask, &e);
  XCloseDisplay(d);
  return 0;
}
