// An open list of points with cubic Bezier sampling and a point-in-outline
// test; used as hit areas of the programs' zones.
#pragma once
#include <cstddef>
#include <vector>

#include "ofVectors.h"

class ofPolyline {
 public:
  void addVertex(float x, float y, float z = 0);
  void addVertex(const ofPoint& p);
  // Samples `resolution` points of the cubic curve from the last vertex to
  // `to`, both ends included (the start thus appears twice). Without a last
  // vertex there is no curve to sample: `to` alone is added.
  void bezierTo(const ofPoint& control1, const ofPoint& control2, const ofPoint& to,
                int resolution = 16);
  void bezierTo(float cx1, float cy1, float cx2, float cy2, float x, float y,
                int resolution = 16);
  // Even-odd crossing test in x and y over every edge, the closing edge from
  // the last point back to the first included. A point on a left or top
  // edge is outside, on a right or bottom edge inside.
  bool inside(float x, float y) const;
  bool inside(const ofPoint& p) const { return inside(p.x, p.y); }

  void clear() { points_.clear(); }
  size_t size() const { return points_.size(); }
  const std::vector<ofPoint>& getVertices() const { return points_; }
  const ofPoint& operator[](size_t index) const { return points_[index]; }

 private:
  std::vector<ofPoint> points_;
};
