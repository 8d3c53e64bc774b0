// Drone bands: five horizontal hourglass bands that brighten while the
// pointer is over them and start their drone sound when hovered.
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

  ofSoundPlayer zoneSounds[5];
  ofPolyline zoneOutlines[5];

  bool recording;
  ofImage screenGrab;
  ofQtSaver movieSaver;
};
