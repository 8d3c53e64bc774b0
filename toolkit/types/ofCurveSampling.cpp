// Points along Catmull-Rom and Bezier segments.
#include "ofCurveSampling.h"

namespace ofInternal {

// Evaluates cubic curves at evenly spaced t from 0 to 1, each axis on its own, and returns the
// points in order. Both functions need a resolution of at least 1, since t is divided by it.
std::vector<ofPoint> catmullRomSegment(const ofPoint& p0, const ofPoint& p1, const ofPoint& p2,
                                       const ofPoint& p3, int resolution) {
  std::vector<ofPoint> out;
  for (int i = 0; i <= resolution; i++) {
    float t = static_cast<float>(i) / resolution;
    float t2 = t * t, t3 = t2 * t;
    auto axis = [&](float a, float b, float c, float d) {
      // At t = 0 this reduces to b and at t = 1 to c, so the curve passes through p1 and p2; the
      // outer points only shape its direction.
      return 0.5f * ((2 * b) + (-a + c) * t + (2 * a - 5 * b + 4 * c - d) * t2 +
                     (-a + 3 * b - 3 * c + d) * t3);
    };
    out.emplace_back(axis(p0.x, p1.x, p2.x, p3.x), axis(p0.y, p1.y, p2.y, p3.y),
                     axis(p0.z, p1.z, p2.z, p3.z));
  }
  return out;
}

std::vector<ofPoint> bezierSegment(const ofPoint& p0, const ofPoint& c1, const ofPoint& c2,
                                   const ofPoint& p1, int resolution) {
  std::vector<ofPoint> out;
  for (int i = 0; i <= resolution; i++) {
    float t = static_cast<float>(i) / resolution;
    float u = 1 - t;
    // The weights sum to 1: at t = 0.5 they are 1/8, 3/8, 3/8 and 1/8.
    float a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    out.emplace_back(a * p0.x + b * c1.x + c * c2.x + d * p1.x,
                     a * p0.y + b * c1.y + c * c2.y + d * p1.y,
                     a * p0.z + b * c1.z + c * c2.z + d * p1.z);
  }
  return out;
}

}  // namespace ofInternal
