// The vector-graphics addon: the toolkit draws, the EPS writer records.
#include "ofxVectorGraphics.h"

#include <cstdio>

#include "ofGraphics.h"
#include "ofUtils.h"

void ofxVectorGraphics::beginEPS(const std::string& fileName, int x, int y, int w, int h) {
  endEPS();
  if (!eps_.open(ofToDataPath(fileName), x, y, w, h)) {
    // The drawing of this file is lost; the session and its movie go on.
    std::fputs("CreEPS: Could not open output file!\n", stdout);
    std::fflush(stdout);
  }
}

void ofxVectorGraphics::endEPS() { eps_.close(); }

void ofxVectorGraphics::beginShape() {
  path_.clear();
  curveWindow_.clear();
  ofBeginShape();
}

void ofxVectorGraphics::segmentTo(Segment::Kind kind, const ofPoint& c1, const ofPoint& c2,
                                  const ofPoint& to) {
  if (path_.empty()) kind = Segment::Move;
  path_.push_back(Segment{kind, c1, c2, to});
}

void ofxVectorGraphics::polyVertex(float x, float y) {
  ofVertex(x, y);
  curveWindow_.clear();
  ofPoint p(x, y);
  segmentTo(Segment::Line, p, p, p);
}

void ofxVectorGraphics::curveVertex(float x, float y) {
  ofCurveVertex(x, y);
  curveWindow_.emplace_back(x, y, 0.f);
  if (curveWindow_.size() > 4) curveWindow_.erase(curveWindow_.begin());
  if (curveWindow_.size() < 4) return;
  // The Catmull-Rom segment from p1 to p2 is the cubic Bezier with these
  // controls, so the file holds the curve itself, not a sampling of it.
  const ofPoint &p0 = curveWindow_[0], &p1 = curveWindow_[1], &p2 = curveWindow_[2],
                &p3 = curveWindow_[3];
  if (path_.empty() || !(path_.back().to == p1)) segmentTo(Segment::Line, p1, p1, p1);
  ofPoint c1 = p1 + (p2 - p0) * (1 / 6.f);
  ofPoint c2 = p2 - (p3 - p1) * (1 / 6.f);
  segmentTo(Segment::Curve, c1, c2, p2);
}

void ofxVectorGraphics::endShape(bool close) {
  ofEndShape(close);
  if (eps_.isOpen() && !path_.empty()) {
    ofColor color = ofGetCurrentColor();
    eps_.setColor(color.r, color.g, color.b);
    for (const Segment& s : path_) {
      switch (s.kind) {
        case Segment::Move: eps_.moveTo(s.to.x, s.to.y); break;
        case Segment::Line: eps_.lineTo(s.to.x, s.to.y); break;
        case Segment::Curve: eps_.curveTo(s.c1.x, s.c1.y, s.c2.x, s.c2.y, s.to.x, s.to.y); break;
      }
    }
    if (close) eps_.closePath();
    eps_.fill();
  }
  path_.clear();
  curveWindow_.clear();
}
