// Messages to the operator through the desktop's own dialogs.
#pragma once
#include <string>

// Shows the message in a modal box titled "alert" with an OK button and
// returns when the box is closed; the frame loop waits meanwhile. Without a
// display for the box the message goes to the log instead.
void ofSystemAlertDialog(std::string message);
