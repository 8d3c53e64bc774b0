// A hundred thousand points under gravity, pushed away from the pointer and
// wrapped at the window's edges, drawn by one of three ways of handing them
// to OpenGL. Gaze messages in state 4 pour new points from the pointer.
#pragma once
#include <cstddef>
#include <vector>

#include "ofMain.h"
#include "ofRecordingControls.h"
#include "ofxOsc.h"

// Most particles the field holds: 5 million. This machine's software
// renderer draws 100000 points in about 25 ms, so 5 million take over a
// second a frame, far past any usable rate; on a graphics card they still
// fit in memory (80 MB of positions and velocities). Additions past it are
// dropped with one log line.
const std::size_t maxParticles = 5000000;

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

  std::vector<ofVec2f> particlePositions;   // window pixels
  std::vector<ofVec2f> particleVelocities;  // pixels per frame, one per position
  ofVbo particleVbo;                         // drawing mode 3
  int drawMode;                              // 1 immediate, 2 vertex array, 3 vertex buffer
  ofxOscReceiver oscReceiver;
  int gazeState;                             // argument 3 of the last gaze message

  bool recording;
  ofImage screenGrab;
  ofQtSaver movieSaver;
};
