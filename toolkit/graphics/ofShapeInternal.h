// Toolkit-internal: path drawing and curve sampling shared by shapes,
// polylines and the vector-graphics addon.
#pragma once
#include <vector>

#include "ofVectors.h"

namespace ofInternal {
// Fills (when filling is on) and outlines (when filling is off or a line
// width was set) the path in the current colour.
void drawPath(const std::vector<ofPoint>& points, bool close);
// resolution + 1 points from p1 to p2, both included.
std::vector<ofPoint> catmullRomSegment(const ofPoint& p0, const ofPoint& p1, const ofPoint& p2,
                                       const ofPoint& p3, int resolution);
// resolution + 1 points from p0 to p1, both included.
std::vector<ofPoint> bezierSegment(const ofPoint& p0, const ofPoint& c1, const ofPoint& c2,
                                   const ofPoint& p1, int resolution);
}  // namespace ofInternal
