// Polyline building and the crossing test.
#include "ofPolyline.h"

#include <algorithm>

#include "ofCurveSampling.h"

void ofPolyline::addVertex(float x, float y, float z) { points_.emplace_back(x, y, z); }

void ofPolyline::addVertex(const ofPoint& p) { points_.push_back(p); }

void ofPolyline::bezierTo(const ofPoint& control1, const ofPoint& control2, const ofPoint& to,
                          int resolution) {
  if (points_.empty() || resolution < 2) {
    points_.push_back(to);
    return;
  }
  auto samples = ofInternal::bezierSegment(points_.back(), control1, control2, to, resolution - 1);
  points_.insert(points_.end(), samples.begin(), samples.end());
}

void ofPolyline::bezierTo(float cx1, float cy1, float cx2, float cy2, float x, float y,
                          int resolution) {
  bezierTo(ofPoint(cx1, cy1), ofPoint(cx2, cy2), ofPoint(x, y), resolution);
}

bool ofPolyline::inside(float x, float y) const {
  const size_t n = points_.size();
  if (n < 3) return false;
  int crossings = 0;
  ofPoint p1 = points_[0];
  for (size_t i = 1; i <= n; i++) {
    const ofPoint& p2 = points_[i % n];
    // An edge counts when the point's row lies in (lower, upper] of its span
    // and the point is left of (or on) the edge at that row.
    if (y > std::min(p1.y, p2.y) && y <= std::max(p1.y, p2.y) && x <= std::max(p1.x, p2.x) &&
        p1.y != p2.y) {
      float crossX = (y - p1.y) * (p2.x - p1.x) / (p2.y - p1.y) + p1.x;
      if (p1.x == p2.x || x <= crossX) crossings++;
    }
    p1 = p2;
  }
  return crossings % 2 == 1;
}
