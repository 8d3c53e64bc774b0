// Draws one smooth translucent curve on grid paper from delayed gaze
// positions that the eye-tracking program asks for over OSC.
#pragma once
#include "ofMain.h"
#include "ofRecordingControls.h"
#include "ofxOsc.h"
#include "ofxVectorGraphics.h"

class testApp : public ofBaseApp {
 public:
  void setup() override;
  void update() override;
  void draw() override;

  void keyPressed(int key) override;
  void keyReleased(int key) override;
  void mouseMoved(int x, int y) override;
  void mouseDragged(int x, int y, int button) override;
  void mousePressed(int x, int y, int button) override;
  void mouseReleased(int x, int y, int button) override;
  void windowResized(int w, int h) override;
  void dragEvent(ofDragInfo dragInfo) override;
  void gotMessage(ofMessage msg) override;

  // Stores the delayed gaze position as the next curve point, unless the
  // array is full (its last element stays free: draw reads it).
  void addCurvePoint();
  // Steps 1 to 3 of draw (grid lines and dots) for a W x H window, from a
  // copy drawn once per window size and fill mode.
  void drawGridPaper(int W, int H);

  ofxVectorGraphics vectorDrawing;
  ofPoint curvePoints[2000];
  int updatesSinceLastPoint;
  int curvePointCount;
  bool curveFullReported;
  int previousGazeX, previousGazeY;
  int olderGazeX, olderGazeY;
  ofxOscReceiver oscReceiver;
  int gazeX, gazeY;
  int gazeState;

  bool recording;
  ofImage screenGrab;
  ofQtSaver movieSaver;

  // The grid paper with background, dots outlined [0] or filled [1], and the
  // background colour each was drawn on.
  ofFbo gridPaper[2];
  ofColor gridPaperBackground[2];
};
