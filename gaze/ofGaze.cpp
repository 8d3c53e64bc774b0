// The gaze programs' setting and message address.
#include "ofGaze.h"

ofxOscSenders ofGazeSenders() { return ofxOscSenders::fromEnvironment("GAZE_OSC_SENDERS"); }

bool ofIsGazeMessage(const ofxOscMessage& message) {
  return message.getAddress() == "/regard/position";
}
