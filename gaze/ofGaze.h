// What the gaze programs share about the eye tracker's messages: the
// address they come on and the operator's setting that names senders
// beyond this machine.
#pragma once
#include "ofxOsc.h"

// The senders accepted besides this machine: GAZE_OSC_SENDERS, IPv4 or
// IPv6 addresses separated by commas or spaces, or "all". The receivers'
// setup(port) reads the same setting.
ofxOscSenders ofGazeSenders();

// True for a gaze message, "/regard/position", whose integer arguments are
// read by position: 0 gaze x, 1 gaze y, 2 trigger, 3 state code.
bool ofIsGazeMessage(const ofxOscMessage& message);
