// Toolkit-internal: curve sampling shared by shapes (graphics) and polylines.
#pragma once
#ifndef OF_INTERNAL_types
#error "ofCurveSampling.h is internal to the toolkit: a program uses the public headers (ofMain.h)"
#endif
#include <vector>

#include "ofVectors.h"

namespace ofInternal {
// resolution + 1 points from p1 to p2, both included.
std::vector<ofPoint> catmullRomSegment(const ofPoint& p0, const ofPoint& p1, const ofPoint& p2,
                                       const ofPoint& p3, int resolution);
// resolution + 1 points from p0 to p1, both included.
std::vector<ofPoint> bezierSegment(const ofPoint& p0, const ofPoint& c1, const ofPoint& c2,
                                   const ofPoint& p1, int resolution);
}  // namespace ofInternal
