/* Keeps an X server busy with clients that connect and quit at once, as
 * short-lived tools (xdotool, xdpyinfo) do, until it is killed.
 * Usage: x_churn */
#include <xcb/xcb.h>

int main(void) {
  for (;;) xcb_disconnect(xcb_connect(NULL, NULL));
}
