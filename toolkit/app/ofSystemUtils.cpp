// The alert box, a GTK 3 message dialog run in place: GTK's own loop runs
// until the box is closed, so nothing of the program's frame loop runs. A
// request to stop (SIGINT, SIGTERM, SIGHUP) closes the box, so that the
// program ends as it would without it.
#include "ofSystemUtils.h"

#include <X11/Xlib.h>
#include <gtk/gtk.h>

#include "ofAppInternal.h"
#include "ofLog.h"

namespace {

bool gtkStarted() {
  static int started = -1;
  if (started < 0) {
    // GTK would switch the C locale to the user's, and with it the decimal
    // point of every number the toolkit prints or writes into files.
    gtk_disable_setlocale();
    // GDK puts its own handler of a lost X server in place of the toolkit's,
    // which finishes the program's files first: the toolkit's stays.
    XIOErrorHandler toolkitHandler = XSetIOErrorHandler(nullptr);
    started = gtk_init_check(nullptr, nullptr) ? 1 : 0;
    XSetIOErrorHandler(toolkitHandler);
    if (!started) ofLog(OF_LOG_ERROR, "ofSystemAlertDialog: GTK could not start on this display");
  }
  return started == 1;
}

gboolean closeWhenStopped(gpointer dialog) {
  if (ofInternal::stopSignalReceived())
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
  return G_SOURCE_CONTINUE;
}

}  // namespace

void ofSystemAlertDialog(std::string message) {
  if (!gtkStarted()) {
    ofLog(OF_LOG_NOTICE, "alert: %s", message.c_str());
    return;
  }
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO,
                                             GTK_BUTTONS_OK, "%s", message.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), "alert");
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  guint stopWatch = g_timeout_add(50, closeWhenStopped, dialog);
  gtk_dialog_run(GTK_DIALOG(dialog));
  g_source_remove(stopWatch);
  gtk_widget_destroy(dialog);
  // Let the box disappear from the screen before the program draws again.
  while (gtk_events_pending()) gtk_main_iteration();
}
