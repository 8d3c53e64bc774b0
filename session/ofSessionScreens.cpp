// The time overlay and the closing thank-you box.
#include "ofSessionScreens.h"

#include "ofAppRunner.h"
#include "ofGraphics.h"
#include "ofSystemUtils.h"
#include "ofUtils.h"

// Draws two rows of text 16 pixels apart, the frame rate at y 9 and the seconds at y 25; both
// change with each call.
void ofDrawTimeOverlay(double seconds) {
  ofDrawBitmapString(ofToString(ofGetFrameRate()) + " fps", -1, 9);
  ofDrawBitmapString(ofToString(seconds) + " sec", 0, 25);
}

void ofThankParticipant() {
  ofSystemAlertDialog(
      "           Merci de votre participation.           \n"
      "      Claire Moreau, Ecole nationale superieure des arts decoratifs, 2013");
}
