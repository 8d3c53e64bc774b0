// The alert box, a GTK 3 message dialog run in place: GTK's own loop runs
// until the box is closed, so nothing of the program's frame loop runs.
#include "ofSystemUtils.h"

#include <gtk/gtk.h>

#include "ofLog.h"

namespace {

bool gtkStarted() {
  static int started = -1;
  if (started < 0) {
    // GTK would switch the C locale to the user's, and with it the decimal
    // point of every number the toolkit prints or writes into files.
    gtk_disable_setlocale();
    started = gtk_init_check(nullptr, nullptr) ? 1 : 0;
    if (!started) ofLog(OF_LOG_ERROR, "ofSystemAlertDialog: GTK could not start on this display");
  }
  return started == 1;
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
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  // Let the box disappear from the screen before the program draws again.
  while (gtk_events_pending()) gtk_main_iteration();
}
