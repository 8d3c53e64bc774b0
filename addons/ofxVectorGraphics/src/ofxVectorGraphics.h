// Shapes drawn on screen through the toolkit and, while an EPS file is open,
// recorded into it as the same path.
#pragma once
#include <string>
#include <vector>

#include "ofVectors.h"
#include "ofxEpsWriter.h"

class ofxVectorGraphics {
 public:
  // Draws on screen; records nothing until beginEPS.
  ofxVectorGraphics() = default;
  // Finishes the EPS file still open, so that it is complete.
  ~ofxVectorGraphics() { endEPS(); }

  // Finishes the open EPS file, if any, then creates fileName below the
  // data folder (replacing a file there) with the bounding box (x, y) to
  // (x + w, y + h), window coordinates written as they are. A file that
  // cannot be created prints "CreEPS: Could not open output file!" and
  // nothing is recorded until the next beginEPS.
  void beginEPS(const std::string& fileName, int x, int y, int w, int h);
  // Finishes and closes the open file; recording stops.
  void endEPS();
  bool isRecording() const { return eps_.isOpen(); }

  // A shape, handed on to the toolkit's shape drawing: polyVertex adds a
  // corner, curveVertex a Catmull-Rom vertex (each four in a row draw the
  // segment between the middle two). endShape draws it with the toolkit's
  // colour, fill and line width of that moment and, while a file is open,
  // writes it there as one filled path in that colour. A shape without
  // vertices draws and writes nothing.
  void beginShape();
  void polyVertex(float x, float y);
  void curveVertex(float x, float y);
  void endShape(bool close = false);

 private:
  struct Segment {
    enum Kind { Move, Line, Curve } kind;
    ofPoint c1, c2, to;  // controls used by curves only
  };
  void segmentTo(Segment::Kind kind, const ofPoint& c1, const ofPoint& c2, const ofPoint& to);

  ofxEpsWriter eps_;
  std::vector<Segment> path_;
  std::vector<ofPoint> curveWindow_;  // the last four curve vertices
};
