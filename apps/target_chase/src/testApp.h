// Target chase: growing targets at random places; a hit when the pointer
// comes within 74 px of the centre in x and y. Seconds and count on screen.
#pragma once
#include "ofMain.h"
#include "ofRecordingControls.h"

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

  float targetGrowth;
  bool needNewTarget;
  int targetX, targetY;
  int previousTargetX, previousTargetY;
  int score;

  bool recording;
  ofImage screenGrab;
  ofQtSaver movieSaver;
};
