// Toolkit-internal: the one drawing state the framework API implies.
#pragma once
#ifndef OF_INTERNAL_graphics
#error "ofGraphicsState.h is internal to the toolkit: a program uses the public headers (ofMain.h)"
#endif
#include "ofColor.h"

namespace ofInternal {

struct GraphicsState {
  float color[4] = {255, 255, 255, 255};  // as handed over, clamped when drawn
  bool fill = true;
  float lineWidth = 1;
  bool lineWidthSet = false;  // shapes get an outline once a width was set
  int circleResolution = 20;
  bool blending = false;
  bool smoothing = false;
  ofColor background = ofColor(200, 200, 200, 255);
  bool backgroundAuto = true;
};

GraphicsState& graphics();

}  // namespace ofInternal
