// The gaze programs' setting and message address.
#include "ofGaze.h"

ofxOscSenders ofGazeSenders() { return ofxOscSenders::fromEnvironment(ofxOscSenders::defaultSetting); }

bool ofIsGazeMessage(const ofxOscMessage& message) {
  return message.getAddress() == "/regard/position";
}
