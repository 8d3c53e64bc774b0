// The OSC addon's one header.
#pragma once
#include "ofxOscMessage.h"
#include "ofxOscReceiver.h"
